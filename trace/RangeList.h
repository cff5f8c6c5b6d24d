#pragma once
// The address tables filled from the link map written beside the executable,
// and the lookup of a code address in them.
//
// Addresses are pointer-sized: on a 64-bit system run-time code addresses do
// not fit 32 bits. Offsets in the map stay 8 hexadecimal digits.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

// Errors that escape the readers after the map was opened.
class EInOutError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
class EConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The root of the entries a TRangeList owns.
struct TObject {
    virtual ~TObject() = default;
};

// Common head of both entry kinds: Find only needs the address.
struct TAddressEntry : TObject {
    std::intptr_t Address = 0;
};

// A line entry: the run-time address of the first instruction of a source line.
struct TRange : TAddressEntry {
    std::int32_t LineNumber = 0;
    std::uint16_t UnitIndex = 0; // index into the unit names ReadMapFile filled
};

// A public-symbol entry.
struct TRange1 : TAddressEntry {
    std::string SymbolName; // at most 99 characters
};

// The empty marker routine; the map lists it as "TextStart".
extern "C" void TextStart();

// A pointer list that owns its entries (all of one kind). Count and capacity
// are kept apart, as the capacity rule of the readers works on both.
//
// The readers make their entries in blocks the list holds rather than one
// heap allocation each: a big map has tens of thousands of lines, and their
// allocations cost more than reading the lines.
class TRangeList {
public:
    TRangeList() = default;
    TRangeList(const TRangeList&) = delete;
    TRangeList& operator=(const TRangeList&) = delete;
    virtual ~TRangeList();

    int Count() const { return static_cast<int>(count_); }
    int Capacity() const { return static_cast<int>(items_.size()); }
    void SetCapacity(int capacity); // never below Count
    // Takes ownership.
    int Add(TAddressEntry* entry);
    TAddressEntry* Item(int index) const { return items_.at(static_cast<std::size_t>(index)); }
    TRange* Range(int index) const { return static_cast<TRange*>(Item(index)); }
    TRange1* Range1(int index) const { return static_cast<TRange1*>(Item(index)); }

    // Destroys every entry and frees the readers' blocks; the capacity stays.
    void FreeAll();
    // The index of the entry with the greatest address not above Key (0 when
    // Key is below the first). Requires a non-empty list.
    int Find(std::intptr_t Key) const;
    // Line entries: sets AddrDelta (the run-time address of code minus its
    // offset in the map's code segment), appends to UnitNames (the unit
    // source-file names, entry 0 the executable's own) and TRange entries.
    // A map that cannot be opened changes nothing beyond the default delta.
    // Throws EConvertError or EInOutError for a broken map after it opened;
    // what was read before the fault stays.
    void ReadMapFile(const std::string& FileName, std::vector<std::string>& UnitNames,
                     std::intptr_t& AddrDelta);
    // Public symbols of the code segment, using the AddrDelta ReadMapFile left.
    void ReadMapFile1(const std::string& FileName, std::intptr_t AddrDelta);

private:
    // Run after every line a reader reads.
    void applyCapacityRule() {
        if (Capacity() - Count() < 10)
            SetCapacity(Capacity() + 50);
    }
    int findIn(std::intptr_t Key, int lo, int hi) const;
    // Adds an entry made in the list's blocks; the list destroys it in place.
    template <class Entry> Entry* addInBlock();
    void grow();
    // Makes the pointer list's storage present up to item upTo (and a stretch
    // beyond) ahead of its use, where it is reserved (see makePresent).
    void makeItemsPresent(std::size_t upTo);
    struct BlockDeleter {
        void operator()(std::byte* block) const;
    };

    std::vector<TAddressEntry*> items_; // size is the capacity
    std::vector<bool> inBlock_;         // per item: made in a block, not by new
    std::size_t count_ = 0;
    std::vector<std::unique_ptr<std::byte[], BlockDeleter>> blocks_;
    std::size_t blockUsed_ = 0; // bytes taken in the last block
    const void* presentBase_ = nullptr; // items_.data() when presentItems_ was counted
    std::size_t presentItems_ = 0;      // items of it made present
};
