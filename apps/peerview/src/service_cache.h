// The service cache: what a device's SDP records said, under its record key
// "\Software\Norvane Labs\Peerview\1.0\Devices\<address>\Services\<class>\<instance>",
// one value per write. Peerstore, the object exchange program and the
// services page read it back.
#pragma once

#include <windows.h>

constexpr DWORD kCacheNoInterface = 12001;  // no SDP client interface when results are fetched
constexpr DWORD kCacheMissingArgument = 12002;
constexpr DWORD kCacheKeyFailed = 12003;  // a cache key could not be created
constexpr int kClassKeyChars = 16;
constexpr int kInstanceNameChars = 256;  // the registry's key-name limit (255) and the terminator

// The class key text of a service class: its lower-case hexadecimal digits
// for the classes the cache knows, `unknown` (a resource text) otherwise.
void ServiceClassKeyText(WORD service_class, LPCWSTR unknown, WCHAR (&text)[kClassKeyChars]);

// The instance key name of a service name from a peer: "\" and control
// characters become "_", and the name is cut to the key-name limit, so
// that a peer never reaches another key. False for an empty name: the
// service counts as unnamed.
bool InstanceKeyName(LPCWSTR service_name, WCHAR (&name)[kInstanceNameChars]);

// Each write creates the keys it needs, writes one value, flushes and closes.
// 0, kCacheMissingArgument or kCacheKeyFailed.
DWORD WriteCacheString(LPCWSTR address, LPCWSTR class_key, LPCWSTR instance, LPCWSTR value_name, LPCWSTR text);
DWORD WriteCacheDword(LPCWSTR address, LPCWSTR class_key, LPCWSTR instance, LPCWSTR value_name, DWORD number);
