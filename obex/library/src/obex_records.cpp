/*
 * Keeps the registered client and server records in two circular lists whose heads act as
 * sentinels, so linking and unlinking need no empty-list case. RegisterRecord does not repeat the
 * checks of CanRegister, which has to be asked first. The links sit inside the records, so a
 * record must stay in place until RemoveRecord or ForgetRecords lets go of it.
 */
#include "obex_records.h"

#include "obex_engine.h"
#include "obex_transport.h"

namespace obex {
namespace {

struct RecordList {
    ObexListLinks head;
    // The next record to be offered the transmit buffer; the head stands for the start of the
    // list.
    ObexListLinks* cursor;
};

RecordList g_clients = {{&g_clients.head, &g_clients.head}, &g_clients.head};
RecordList g_servers = {{&g_servers.head, &g_servers.head}, &g_servers.head};

RecordList& ListOf(RecordKind kind) { return kind == RecordKind::kClient ? g_clients : g_servers; }

// The links are the record's first member.
ObexAppRecord* RecordOf(ObexListLinks* links) { return reinterpret_cast<ObexAppRecord*>(links); }

// Compares addresses only, so a pointer the program hands in is looked up without reading what it
// points at.
bool Contains(const RecordList& list, const ObexAppRecord* record) {
    if (!record) return false;
    for (const ObexListLinks* l = list.head.next; l != &list.head; l = l->next)
        if (l == &record->links) return true;
    return false;
}

}  // namespace

static_assert(offsetof(ObexAppRecord, links) == 0, "records are reached from their list links");

bool CanRegister(const ObexAppRecord* record, ObexEventCallback callback, BYTE transports) {
    if (!record || !callback || !record->objectOps || IsRegisteredAnywhere(record)) return false;
    return transports != 0 && (transports & ~OBEX_EnumTransports()) == 0;
}

bool IsRegistered(const ObexAppRecord* record, RecordKind kind) { return Contains(ListOf(kind), record); }

bool IsRegisteredAnywhere(const ObexAppRecord* record) {
    return Contains(g_clients, record) || Contains(g_servers, record);
}

void RegisterRecord(RecordKind kind, ObexAppRecord* record, ObexEventCallback callback, ObexNotifyRoutine dispatch) {
    RecordList& list = ListOf(kind);
    record->links.next = &list.head;
    record->links.prev = list.head.prev;
    list.head.prev->next = &record->links;
    list.head.prev = &record->links;
    record->handler = nullptr;
    record->object = nullptr;
    record->bytesRemaining = 0;
    record->phaseLeft = record->phaseWritten = 0;
    record->headersBuilt = 0;
    record->eventRoutine = callback;
    // Assigned rather than or-ed, so flags of an earlier registration go; ParserReset leaves the
    // flags alone.
    record->parser.flags = kind == RecordKind::kClient ? kFlagClient : kFlagServer;
    record->parser.notify = dispatch;
    ParserReset(record->parser);
}

void RemoveRecord(ObexAppRecord* record) {
    for (RecordList* list : {&g_clients, &g_servers}) {
        if (!Contains(*list, record)) continue;
        // The cursor must move on before the record is unlinked, or the next round would start
        // from a record no longer on the list.
        if (list->cursor == &record->links) list->cursor = record->links.next;
        record->links.prev->next = record->links.next;
        record->links.next->prev = record->links.prev;
    }
    record->links.next = record->links.prev = nullptr;
}

void ForgetRecords() {
    for (RecordList* list : {&g_clients, &g_servers}) {
        list->head.next = list->head.prev = &list->head;
        list->cursor = &list->head;
    }
}

ObexAppRecord* OtherRecord(RecordKind kind, const ObexAppRecord* except) {
    RecordList& list = ListOf(kind);
    for (ObexListLinks* l = list.head.next; l != &list.head; l = l->next)
        if (RecordOf(l) != except) return RecordOf(l);
    return nullptr;
}

bool ServeRoundRobin(RecordKind kind) {
    RecordList& list = ListOf(kind);
    int count = 0;
    for (ObexListLinks* l = list.head.next; l != &list.head; l = l->next) ++count;
    for (int i = 0; i < count; ++i) {
        if (list.cursor == &list.head) list.cursor = list.head.next;
        ObexAppRecord* record = RecordOf(list.cursor);
        // With records A, B, C and the cursor at C, the order is C, A, B. Advancing before the
        // call puts a record that takes the buffer last in the next round.
        list.cursor = list.cursor->next;
        ContinueTransmission(record);
        if (!TxIsFree()) return true;
    }
    return false;
}

}  // namespace obex
