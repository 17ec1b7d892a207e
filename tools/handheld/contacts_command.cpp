/*
 * Runs the contacts subcommands against the device's contact store and turns each result into
 * printed lines and an exit code. Contacts checks the argument count first, opens the store once
 * and passes it to the handler for the verb. Handlers print results to Out() and report failures
 * through Fail, whose value becomes the exit code. AnchorContactsFile is a separate earlier step
 * that rewrites the file argument while the caller's current folder still applies.
 */
#include "contacts_command.h"

#include <cstdio>
#include <filesystem>

#include "arguments.h"
#include "contact_cards.h"
#include "contacts_receive.h"
#include "pim/contact_store.h"
#include "registry/atomic_file.h"

namespace handheld {

const char kContactsUsage[] =
    "contacts list | import FILE.vcf | export FILE.vcf | delete OID | receive [--wait SECONDS]";

namespace {

using host::pim::ContactRecord;
using host::pim::ContactStore;
using host::pim::ContactText;
using host::pim::StoreResult;

// A vCard file larger than this is not a contact list.
constexpr size_t kMaxVcfBytes = 64 << 20;

// Reports the reason itself, so a caller that gets null only has to choose the exit code.
std::shared_ptr<ContactStore> OpenStore() {
    std::string why;
    auto store = ContactStore::Open(&why);
    if (store == nullptr) {
        const std::string path = ContactStore::PathInRoot().string();
        Fail("cannot open the contact store " + path + ": " + why +
             "; if the file is damaged, move it aside (the device then starts an empty store) and import the "
             "contacts again from a vCard file with 'handheld contacts import FILE.vcf'");
    }
    return store;
}

// Every stored record, in identifier order.
bool LoadAll(ContactStore& store, std::vector<ContactRecord>* records) {
    auto oids = store.Oids();
    if (!oids) return Fail("cannot read the contact store") == 0;
    // A record that cannot be loaded is left out without failing the whole listing.
    for (CEOID oid : *oids) {
        if (auto record = store.Load(oid)) records->push_back(std::move(*record));
    }
    return true;
}

int ListContacts(ContactStore& store) {
    std::vector<ContactRecord> records;
    if (!LoadAll(store, &records)) return kFailed;
    for (const ContactRecord& record : records) {
        std::string line = Narrow(host::pim::ListText(record));
        for (ContactText detail : {ContactText::MobileTelephoneNumber, ContactText::HomeTelephoneNumber,
                                   ContactText::BusinessTelephoneNumber, ContactText::Email1Address}) {
            // Only the details that are set are appended, so the columns after the name do not
            // have fixed meanings.
            if (!record[detail].empty()) line += "  " + Narrow(record[detail]);
        }
        std::fprintf(Out(), "%u\t%s\n", record.oid, line.c_str());
    }
    return 0;
}

// Prints what was added before looking at failures, because contacts already stored stay there. If
// one of three cards is refused, the two new ones are listed and the command still fails.
int ImportContacts(ContactStore& store, const std::string& path) {
    // Only a regular file: a FIFO or device is refused rather than waited on.
    std::string text, error;
    if (!host::registry::ReadRegularFile(path, &text, &error)) return Fail(error);
    // The limit is 67108864 bytes, and a file of exactly that size still passes.
    if (text.size() > kMaxVcfBytes) return Fail(path + " is too large for a contact list");
    CardImport import;
    if (!ImportVCards(store, text, &import)) return Fail("cannot reach the device's contacts");
    for (CEOID oid : import.added) {
        if (auto record = store.Load(oid))
            std::fprintf(Out(), "%u\t%s\n", oid, Narrow(host::pim::ListText(*record)).c_str());
    }
    if (import.skipped != 0) std::fprintf(Out(), "skipped %zu objects that are not vCards\n", import.skipped);
    // This test comes before the one for an empty result, since a file that did not read whole
    // also adds nothing and would be reported as holding no vCard.
    if (!import.whole) return Fail(path + " does not read whole as vCards: nothing imported");
    if (import.refused != 0) return Fail("the contact store refused " + std::to_string(import.refused) + " contacts");
    // Reached when the file read whole and no card was refused, for example when it holds only
    // other kinds of objects.
    if (import.added.empty()) return Fail("no vCard in " + path);
    return 0;
}

// All the text is built before the file is touched, so a contact that cannot be read leaves an
// existing file as it was.
int ExportContacts(ContactStore& store, const std::string& path) {
    auto oids = store.Oids();
    if (!oids) return Fail("cannot read the contact store");
    std::string text;
    if (!ExportVCards(*oids, &text)) return Fail("cannot write the device's contacts as vCards");
    // Never through a symbolic link, nor into a FIFO or device.
    std::string error;
    if (!host::registry::ReplaceRegularFile(path, text, &error)) return Fail(error);
    std::fprintf(Out(), "%zu contacts written to %s\n", oids->size(), path.c_str());
    return 0;
}

int DeleteContact(ContactStore& store, const std::string& text) {
    uint64_t oid = 0;
    // Zero is refused along with text that is not a number. The upper bound is the largest 32-bit
    // value, so the cast to CEOID below loses nothing.
    if (!ParseNumber(text, 1, 0xFFFFFFFFu, &oid)) return BadArgument("OID", text, "a contact's number", kContactsUsage);
    switch (store.Delete(static_cast<CEOID>(oid))) {
        case StoreResult::kOk:
            return 0;
        case StoreResult::kNotFound:
            return Fail("no contact " + text);
        // Leaves the switch for the general failure message after it.
        case StoreResult::kFailed:
            break;
    }
    return Fail("the contact store could not delete contact " + text);
}

}  // namespace

void AnchorContactsFile(Options* options) {
    auto& args = options->args;
    // Acts only on the exact three-argument form; other argument lists are left for Contacts to
    // judge.
    if (args.size() != 3 || args[0] != "contacts" || (args[1] != "import" && args[1] != "export")) return;
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(args[2], error);
    // If the path cannot be made absolute, the argument stays as typed.
    if (!error) args[2] = absolute.string();
}

int Contacts(const Options& options) {
    const auto& args = options.args;
    const std::string verb = args.size() > 1 ? args[1] : "";
    bool with_argument = verb == "import" || verb == "export" || verb == "delete";
    // The receive verb passes with any number of arguments because ReceiveContacts checks its own.
    // Misuse is reported before the store is opened.
    if (!(verb == "list" && args.size() == 2) && !(with_argument && args.size() == 3) && verb != "receive") {
        return Misuse(verb.empty() ? "contacts needs a command" : "wrong use of contacts " + verb, kContactsUsage);
    }
    auto store = OpenStore();
    if (store == nullptr) return kFailed;
    if (verb == "list") return ListContacts(*store);
    if (verb == "receive") return ReceiveContacts(*store, options);
    if (verb == "import") return ImportContacts(*store, args[2]);
    if (verb == "export") return ExportContacts(*store, args[2]);
    // Only delete is left here, as the check above turned away unknown verbs.
    return DeleteContact(*store, args[2]);
}

}  // namespace handheld
