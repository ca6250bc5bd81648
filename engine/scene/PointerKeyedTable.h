// A table of records keyed by an object's address, iterated in the order the records were added.
// Keys are whole pointers (never a truncated part of one), so distinct targets never share a record.
// Records carry their own links; a walk that reads a record's successor after processing it may remove
// any other record meanwhile.
#ifndef QUELLANE_ENGINE_SCENE_POINTERKEYEDTABLE_H
#define QUELLANE_ENGINE_SCENE_POINTERKEYEDTABLE_H

#include <unordered_map>

namespace stage2d {

// Record must have members `Record* tablePrev` and `Record* tableNext`.
template <typename Record>
class PointerKeyedTable {
public:
    Record* find(const void* key) const {
        auto it = m_index.find(key);
        return it == m_index.end() ? nullptr : it->second;
    }
    // Appends at the end of the iteration order. The key must not be present.
    void add(const void* key, Record* record) {
        record->tablePrev = m_tail;
        record->tableNext = nullptr;
        if (m_tail) m_tail->tableNext = record; else m_head = record;
        m_tail = record;
        m_index.emplace(key, record);
    }
    void remove(const void* key, Record* record) {
        if (record->tablePrev) record->tablePrev->tableNext = record->tableNext; else m_head = record->tableNext;
        if (record->tableNext) record->tableNext->tablePrev = record->tablePrev; else m_tail = record->tablePrev;
        record->tablePrev = record->tableNext = nullptr;
        m_index.erase(key);
    }
    Record* first() const { return m_head; }
    bool empty() const { return m_head == nullptr; }
    std::size_t size() const { return m_index.size(); }

private:
    std::unordered_map<const void*, Record*> m_index;
    Record* m_head = nullptr;
    Record* m_tail = nullptr;
};

}  // namespace stage2d

#endif
