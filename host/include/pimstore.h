// Pocket Outlook's object model as the device's programs use it: the
// application object, the default folders, item collections and contacts.
// Contacts are kept in the device's contact store, which the contacts
// database ("Contacts Database", windbase.h) also reads.
#pragma once

#include "ole2.h"
#include "pimcommand.h"  // command add-ins: CePimCommand, PIMTYPE
#include "windbase.h"

// {05058F23-20BE-11D2-8F18-0000F87A4335}
inline const CLSID CLSID_Application = {0x05058F23, 0x20BE, 0x11D2, {0x8F, 0x18, 0x00, 0x00, 0xF8, 0x7A, 0x43, 0x35}};
// {05058F22-20BE-11D2-8F18-0000F87A4335}
inline const IID IID_IPOutlookApp = {0x05058F22, 0x20BE, 0x11D2, {0x8F, 0x18, 0x00, 0x00, 0xF8, 0x7A, 0x43, 0x35}};
// {05058F21-20BE-11D2-8F18-0000F87A4335}
inline const IID IID_IFolder = {0x05058F21, 0x20BE, 0x11D2, {0x8F, 0x18, 0x00, 0x00, 0xF8, 0x7A, 0x43, 0x35}};
// {F06748C0-21A5-11D2-8F18-0000F87A4335}
inline const IID IID_IPOutlookItemCollection = {
    0xF06748C0, 0x21A5, 0x11D2, {0x8F, 0x18, 0x00, 0x00, 0xF8, 0x7A, 0x43, 0x35}};
// {7F804E40-2010-11D2-8F18-0000F87A4335}
inline const IID IID_IContact = {0x7F804E40, 0x2010, 0x11D2, {0x8F, 0x18, 0x00, 0x00, 0xF8, 0x7A, 0x43, 0x35}};

enum OlDefaultFolders {
    olFolderCalendar = 9,
    olFolderContacts = 10,
    olFolderTasks = 13,
    olFolderCities = 101,
    olFolderInfrared = 102,
};

enum OlItemType {
    olAppointmentItem = 1,
    olContactItem = 2,
    olTaskItem = 3,
    olCityItem = 102,
};

struct IPOutlookApp;
struct IFolder;

// A PIM item. Getters hand out new BSTRs (an empty one for an unset text)
// that the caller frees; setters copy the text they are given (NULL clears).
struct IContact : IDispatch {
    STDMETHOD(get_FirstName)(BSTR* pbstrFirstName) PURE;
    STDMETHOD(put_FirstName)(BSTR bstrFirstName) PURE;
    STDMETHOD(get_MiddleName)(BSTR* pbstrMiddleName) PURE;
    STDMETHOD(put_MiddleName)(BSTR bstrMiddleName) PURE;
    STDMETHOD(get_LastName)(BSTR* pbstrLastName) PURE;
    STDMETHOD(put_LastName)(BSTR bstrLastName) PURE;
    STDMETHOD(get_Title)(BSTR* pbstrTitle) PURE;
    STDMETHOD(put_Title)(BSTR bstrTitle) PURE;
    STDMETHOD(get_Suffix)(BSTR* pbstrSuffix) PURE;
    STDMETHOD(put_Suffix)(BSTR bstrSuffix) PURE;
    STDMETHOD(get_FileAs)(BSTR* pbstrFileAs) PURE;
    STDMETHOD(put_FileAs)(BSTR bstrFileAs) PURE;
    STDMETHOD(get_JobTitle)(BSTR* pbstrJobTitle) PURE;
    STDMETHOD(put_JobTitle)(BSTR bstrJobTitle) PURE;
    STDMETHOD(get_CompanyName)(BSTR* pbstrCompanyName) PURE;
    STDMETHOD(put_CompanyName)(BSTR bstrCompanyName) PURE;
    STDMETHOD(get_Department)(BSTR* pbstrDepartment) PURE;
    STDMETHOD(put_Department)(BSTR bstrDepartment) PURE;
    STDMETHOD(get_OfficeLocation)(BSTR* pbstrOfficeLocation) PURE;
    STDMETHOD(put_OfficeLocation)(BSTR bstrOfficeLocation) PURE;
    STDMETHOD(get_WebPage)(BSTR* pbstrWebPage) PURE;
    STDMETHOD(put_WebPage)(BSTR bstrWebPage) PURE;
    STDMETHOD(get_Body)(BSTR* pbstrBody) PURE;
    STDMETHOD(put_Body)(BSTR bstrBody) PURE;
    STDMETHOD(get_Email1Address)(BSTR* pbstrEmail1Address) PURE;
    STDMETHOD(put_Email1Address)(BSTR bstrEmail1Address) PURE;
    STDMETHOD(get_Email2Address)(BSTR* pbstrEmail2Address) PURE;
    STDMETHOD(put_Email2Address)(BSTR bstrEmail2Address) PURE;
    STDMETHOD(get_Email3Address)(BSTR* pbstrEmail3Address) PURE;
    STDMETHOD(put_Email3Address)(BSTR bstrEmail3Address) PURE;
    STDMETHOD(get_HomeTelephoneNumber)(BSTR* pbstrHomeTelephoneNumber) PURE;
    STDMETHOD(put_HomeTelephoneNumber)(BSTR bstrHomeTelephoneNumber) PURE;
    STDMETHOD(get_Home2TelephoneNumber)(BSTR* pbstrHome2TelephoneNumber) PURE;
    STDMETHOD(put_Home2TelephoneNumber)(BSTR bstrHome2TelephoneNumber) PURE;
    STDMETHOD(get_HomeFaxNumber)(BSTR* pbstrHomeFaxNumber) PURE;
    STDMETHOD(put_HomeFaxNumber)(BSTR bstrHomeFaxNumber) PURE;
    STDMETHOD(get_BusinessTelephoneNumber)(BSTR* pbstrBusinessTelephoneNumber) PURE;
    STDMETHOD(put_BusinessTelephoneNumber)(BSTR bstrBusinessTelephoneNumber) PURE;
    STDMETHOD(get_Business2TelephoneNumber)(BSTR* pbstrBusiness2TelephoneNumber) PURE;
    STDMETHOD(put_Business2TelephoneNumber)(BSTR bstrBusiness2TelephoneNumber) PURE;
    STDMETHOD(get_BusinessFaxNumber)(BSTR* pbstrBusinessFaxNumber) PURE;
    STDMETHOD(put_BusinessFaxNumber)(BSTR bstrBusinessFaxNumber) PURE;
    STDMETHOD(get_MobileTelephoneNumber)(BSTR* pbstrMobileTelephoneNumber) PURE;
    STDMETHOD(put_MobileTelephoneNumber)(BSTR bstrMobileTelephoneNumber) PURE;
    STDMETHOD(get_CarTelephoneNumber)(BSTR* pbstrCarTelephoneNumber) PURE;
    STDMETHOD(put_CarTelephoneNumber)(BSTR bstrCarTelephoneNumber) PURE;
    STDMETHOD(get_PagerNumber)(BSTR* pbstrPagerNumber) PURE;
    STDMETHOD(put_PagerNumber)(BSTR bstrPagerNumber) PURE;
    STDMETHOD(get_HomeAddressStreet)(BSTR* pbstrHomeAddressStreet) PURE;
    STDMETHOD(put_HomeAddressStreet)(BSTR bstrHomeAddressStreet) PURE;
    STDMETHOD(get_HomeAddressCity)(BSTR* pbstrHomeAddressCity) PURE;
    STDMETHOD(put_HomeAddressCity)(BSTR bstrHomeAddressCity) PURE;
    STDMETHOD(get_HomeAddressState)(BSTR* pbstrHomeAddressState) PURE;
    STDMETHOD(put_HomeAddressState)(BSTR bstrHomeAddressState) PURE;
    STDMETHOD(get_HomeAddressPostalCode)(BSTR* pbstrHomeAddressPostalCode) PURE;
    STDMETHOD(put_HomeAddressPostalCode)(BSTR bstrHomeAddressPostalCode) PURE;
    STDMETHOD(get_HomeAddressCountry)(BSTR* pbstrHomeAddressCountry) PURE;
    STDMETHOD(put_HomeAddressCountry)(BSTR bstrHomeAddressCountry) PURE;
    STDMETHOD(get_BusinessAddressStreet)(BSTR* pbstrBusinessAddressStreet) PURE;
    STDMETHOD(put_BusinessAddressStreet)(BSTR bstrBusinessAddressStreet) PURE;
    STDMETHOD(get_BusinessAddressCity)(BSTR* pbstrBusinessAddressCity) PURE;
    STDMETHOD(put_BusinessAddressCity)(BSTR bstrBusinessAddressCity) PURE;
    STDMETHOD(get_BusinessAddressState)(BSTR* pbstrBusinessAddressState) PURE;
    STDMETHOD(put_BusinessAddressState)(BSTR bstrBusinessAddressState) PURE;
    STDMETHOD(get_BusinessAddressPostalCode)(BSTR* pbstrBusinessAddressPostalCode) PURE;
    STDMETHOD(put_BusinessAddressPostalCode)(BSTR bstrBusinessAddressPostalCode) PURE;
    STDMETHOD(get_BusinessAddressCountry)(BSTR* pbstrBusinessAddressCountry) PURE;
    STDMETHOD(put_BusinessAddressCountry)(BSTR bstrBusinessAddressCountry) PURE;
    STDMETHOD(get_OtherAddressStreet)(BSTR* pbstrOtherAddressStreet) PURE;
    STDMETHOD(put_OtherAddressStreet)(BSTR bstrOtherAddressStreet) PURE;
    STDMETHOD(get_OtherAddressCity)(BSTR* pbstrOtherAddressCity) PURE;
    STDMETHOD(put_OtherAddressCity)(BSTR bstrOtherAddressCity) PURE;
    STDMETHOD(get_OtherAddressState)(BSTR* pbstrOtherAddressState) PURE;
    STDMETHOD(put_OtherAddressState)(BSTR bstrOtherAddressState) PURE;
    STDMETHOD(get_OtherAddressPostalCode)(BSTR* pbstrOtherAddressPostalCode) PURE;
    STDMETHOD(put_OtherAddressPostalCode)(BSTR bstrOtherAddressPostalCode) PURE;
    STDMETHOD(get_OtherAddressCountry)(BSTR* pbstrOtherAddressCountry) PURE;
    STDMETHOD(put_OtherAddressCountry)(BSTR bstrOtherAddressCountry) PURE;
    // DATE; a contact without a birthday reads 4501-01-01 (949998.0).
    STDMETHOD(get_Birthday)(DATE* pdate) PURE;
    STDMETHOD(put_Birthday)(DATE date) PURE;
    // The item's object identifier in the store; 0 before its first Save.
    STDMETHOD(get_Oid)(LONG* poid) PURE;
    // Writes the whole contact at once: after a crash it is there in full
    // or as it was before.
    STDMETHOD(Save)() PURE;
    // Removes the contact from the store; E_FAIL when it was never saved.
    STDMETHOD(Delete)() PURE;
    STDMETHOD(get_Application)(IPOutlookApp** ppolApp) PURE;

protected:
    ~IContact() = default;
};

// The items of a folder, as they stand when the collection is made.
// Item indexes start at 1.
struct IPOutlookItemCollection : IDispatch {
    STDMETHOD(get_Count)(int* pnCount) PURE;
    STDMETHOD(Item)(int iIndex, IDispatch** ppolItem) PURE;
    STDMETHOD(Add)(IDispatch** ppolItem) PURE;
    STDMETHOD(get_Application)(IPOutlookApp** ppolApp) PURE;

protected:
    ~IPOutlookItemCollection() = default;
};

struct IFolder : IDispatch {
    STDMETHOD(get_Items)(IPOutlookItemCollection** ppolItems) PURE;
    STDMETHOD(get_DefaultItemType)(int* polItem) PURE;
    STDMETHOD(get_Application)(IPOutlookApp** ppolApp) PURE;

protected:
    ~IFolder() = default;
};

// Only the contacts folder is carried: other folders and item types give
// E_INVALIDARG. Every call but Logon, Logoff and SysFreeString needs a
// logged-on application (E_FAIL otherwise).
struct IPOutlookApp : IDispatch {
    // hWnd is the owner for any user interface (none is shown). The
    // platform passes it as a long; here it is the handle itself, so NULL,
    // 0 and a window all pass unconverted.
    STDMETHOD(Logon)(HWND hWnd) PURE;
    STDMETHOD(Logoff)() PURE;
    STDMETHOD(get_Version)(BSTR* pbstrVersion) PURE;
    STDMETHOD(GetDefaultFolder)(int olFolder, IFolder** ppIFolder) PURE;
    STDMETHOD(CreateItem)(int olItem, IDispatch** ppPOutlookItem) PURE;
    // E_INVALIDARG when the store holds no item with that identifier.
    STDMETHOD(GetItemFromOid)(LONG oid, IDispatch** ppPOutlookItem) PURE;
    STDMETHOD(SysFreeString)(BSTR bstr) PURE;

protected:
    ~IPOutlookApp() = default;
};
