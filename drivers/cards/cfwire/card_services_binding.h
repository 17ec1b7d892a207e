// Cfwire's binding to the platform's PC Card services: the entry points of
// "pcmcia.dll" bound by name, and the card's socket and function found in
// the registry (the 2-byte value Nrvn).
#pragma once

#include <windows.h>
#include <cardserv.h>

// Entry points in binding order (Windows CE 4 and later).
#define CF_SERVICES_CE4 26
// The Windows CE 3.0 build: the first 23, then CardSystemPower.
#define CF_SERVICES_CE30 24

struct CardServices {
    HMODULE library;
    REGISTERCLIENT registerClient;
    DEREGISTERCLIENT deregisterClient;
    GETFIRSTTUPLE getFirstTuple;
    GETNEXTTUPLE getNextTuple;
    GETTUPLEDATA getTupleData;
    GETPARSEDTUPLE getParsedTuple;
    REQUESTEXCLUSIVE requestExclusive;
    RELEASEEXCLUSIVE releaseExclusive;
    REQUESTSOCKETMASK requestSocketMask;
    RELEASESOCKETMASK releaseSocketMask;
    GETEVENTMASK getEventMask;
    SETEVENTMASK setEventMask;
    RESETFUNCTION resetFunction;
    REQUESTWINDOW requestWindow;
    RELEASEWINDOW releaseWindow;
    MODIFYWINDOW modifyWindow;
    MAPWINDOW mapWindow;
    GETSTATUS getStatus;
    REQUESTIRQ requestIrq;
    RELEASEIRQ releaseIrq;
    REQUESTCONFIG requestConfiguration;
    RELEASECONFIG releaseConfiguration;
    ACCESSCONFIGREG accessConfigurationRegister;
    POWERON powerOn;                   // Windows CE 4 build
    POWEROFF powerOff;                 // Windows CE 4 build
    MODIFYCONFIG modifyConfiguration;  // Windows CE 4 build
    SYSTEMPOWER systemPower;           // Windows CE 3.0 build
};

// Binds the entry points of the build (ce30: the Windows CE 3.0 set); when
// any is missing the library is unloaded and FALSE returned.
BOOL CfBindCardServices(CardServices* services, BOOL ce30);
void CfUnbindCardServices(CardServices* services);

// The card's socket and function: Nrvn in the key the LGX device names, or
// in the first key under HKLM\Drivers\Active that has it.
BOOL CfFindCardSlot(CARD_SOCKET_HANDLE* slot);
BOOL CfScanActiveKeys(CARD_SOCKET_HANDLE* slot);
