#pragma once
// Library records by ID. Type numbers, effect IDs and decal indexes come from
// data files, so a lookup never grows the table: an ID that no group defined
// gives one shared default record. Every record lives in its own node, so a
// reference handed out stays valid for the table's whole life, also when
// later groups add or replace records (a replacement overwrites in place).

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace I3D {

template <class T>
class RecordTable {
  public:
    // The largest defined ID + 1: the count the table would have if every
    // gap held a default record.
    int64_t Count() const { return records_.empty() ? 0 : int64_t(records_.rbegin()->first) + 1; }
    int64_t DefinedCount() const { return int64_t(records_.size()); }
    bool IsDefined(int64_t id) const { return Find(id) != nullptr; }

    // The record stored at id, or the shared default record.
    const T& Get(int64_t id) const {
        const T* record = Find(id);
        return record ? *record : default_;
    }
    const T& Default() const { return default_; }

    T* Find(int64_t id) {
        Node* node = FindNode(id);
        return node ? &node->record : nullptr;
    }
    const T* Find(int64_t id) const { return const_cast<RecordTable*>(this)->Find(id); }

    // The name of the file group the record at id was read from ("" when
    // undefined), for messages about the data.
    const std::string& GroupOf(int64_t id) const {
        static const std::string kNone;
        const Node* node = const_cast<RecordTable*>(this)->FindNode(id);
        return node ? node->group : kNone;
    }

    // Stores a copy of record at id (id >= 0; a negative id stores nothing
    // and returns null). An existing record is overwritten where it lives.
    T* Store(int32_t id, const T& record, std::string_view group = {}) {
        if (id < 0) return nullptr;
        auto& node = records_[id];
        if (node)
            node->record = record;
        else
            node = std::make_unique<Node>(Node{record, {}});
        node->group = group;
        return &node->record;
    }

    // Defined records in increasing ID order.
    template <class Visit>
    void ForEachDefined(Visit&& visit) {
        for (auto& [id, node] : records_) visit(int64_t(id), node->record);
    }
    template <class Visit>
    void ForEachDefined(Visit&& visit) const {
        for (const auto& [id, node] : records_)
            visit(int64_t(id), const_cast<const T&>(node->record));
    }

  private:
    struct Node {
        T record;
        std::string group;
    };
    Node* FindNode(int64_t id) {
        if (id < 0 || id > INT32_MAX) return nullptr;
        auto it = records_.find(int32_t(id));
        return it == records_.end() ? nullptr : it->second.get();
    }

    std::map<int32_t, std::unique_ptr<Node>> records_;
    T default_{};
};

}  // namespace I3D
