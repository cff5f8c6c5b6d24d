#include "trace/RangeList.h"

#include "platform/os/PresentPages.h"
#include "platform/os/RegularFile.h"
#include "trace/MapText.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <new>
#include <string_view>
#include <unordered_map>

// Kept by the linker and never folded with another routine: its run-time
// address against its offset in the map gives AddrDelta.
extern "C" [[gnu::used, gnu::noinline]] void TextStart() {
    asm volatile("");
}

namespace {

constexpr std::intptr_t DefaultMarkerOffset = 0x200;
constexpr int FileBufferSize = 8192;
constexpr std::size_t BlockBytes = 256 * 1024;
constexpr std::size_t PageBytes = 4096;
// How far the pointer list's storage is made present ahead of its use.
constexpr std::size_t ItemsPresentAhead = 64 * 1024 / sizeof(void*);
// The most line entries reserved ahead (32 MiB of pointers); a bigger map
// grows the list as it is read.
constexpr std::uintmax_t MostReservedEntries = 4u << 20;

std::intptr_t markerAddress() {
    return reinterpret_cast<std::intptr_t>(&TextStart);
}

// A text file read line by line through one fixed buffer. Lines end at LF;
// a CR before it is dropped. A line is handed out as a view into the buffer;
// only a line that straddles two fills is put together in a string of its own.
class MapFile {
public:
    // Only a regular file is opened, without blocking: anything else at the
    // map's path (a folder, a named pipe, a device) counts as a map that
    // cannot be opened, as a missing one does.
    explicit MapFile(const std::string& name)
        : name_(name), file_(platform::OpenRegularFile(name)) {}
    MapFile(const MapFile&) = delete;
    MapFile& operator=(const MapFile&) = delete;

    bool IsOpen() const { return file_ != nullptr; }

    // The view stays valid until the next call.
    bool ReadLine(std::string_view& line) {
        if (!readRawLine(line))
            return false;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        return true;
    }

private:
    bool readRawLine(std::string_view& line) {
        if (pos_ == end_ && !fill())
            return false;
        const char* start = buffer_ + pos_;
        if (const void* nl = std::memchr(start, '\n', end_ - pos_)) {
            const std::size_t n = static_cast<std::size_t>(static_cast<const char*>(nl) - start);
            pos_ += n + 1;
            line = std::string_view(start, n);
            return true;
        }
        spill_.assign(start, end_ - pos_);
        pos_ = end_;
        while (fill()) {
            start = buffer_;
            if (const void* nl = std::memchr(start, '\n', end_)) {
                const std::size_t n =
                    static_cast<std::size_t>(static_cast<const char*>(nl) - start);
                spill_.append(start, n);
                pos_ = n + 1;
                break;
            }
            spill_.append(start, end_);
            pos_ = end_;
        }
        line = spill_;
        return true;
    }

    bool fill() {
        pos_ = 0;
        end_ = std::fread(buffer_, 1, sizeof buffer_, file_.get());
        if (end_ == 0 && std::ferror(file_.get()))
            throw EInOutError("Read error in " + name_);
        return end_ > 0;
    }

    std::string name_;
    platform::UniqueFile file_;
    char buffer_[FileBufferSize];
    std::size_t pos_ = 0, end_ = 0;
    std::string spill_;
};

bool contains(std::string_view line, std::string_view text) {
    return line.find(text) != std::string_view::npos;
}

// Both landmarks of the line-number part hold an "r", which a data line
// (blanks, digits, "0001:" and hexadecimal digits) never does: one scan of the
// line tells most of them apart.
bool mayHoldSectionLandmark(std::string_view line) {
    return line.find('r') != std::string_view::npos;
}

// The index of a unit's file name in UnitNames. A name the list holds already
// keeps its one entry: a big program's map has thousands of sections for a
// few hundred files, and one entry per section would overrun the 16-bit index.
class UnitIndexer {
public:
    explicit UnitIndexer(std::vector<std::string>& unitNames) : unitNames_(unitNames) {
        for (std::size_t i = 0; i < unitNames_.size(); ++i)
            index_.emplace(unitNames_[i], static_cast<std::uint16_t>(i));
    }

    std::uint16_t IndexOf(std::string_view name) {
        if (const auto found = index_.find(name); found != index_.end())
            return found->second;
        unitNames_.emplace_back(name);
        const auto index = static_cast<std::uint16_t>(unitNames_.size() - 1);
        index_.emplace(unitNames_.back(), index);
        return index;
    }

private:
    std::vector<std::string>& unitNames_;
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const {
            return std::hash<std::string_view>{}(s);
        }
    };
    std::unordered_map<std::string, std::uint16_t, Hash, std::equal_to<>> index_;
};

} // namespace

TRangeList::~TRangeList() {
    FreeAll();
}

void TRangeList::BlockDeleter::operator()(std::byte* block) const {
    ::operator delete[](block, std::align_val_t(PageBytes));
}

void TRangeList::makeItemsPresent(std::size_t upTo) {
    if (items_.data() != presentBase_) {
        presentBase_ = items_.data();
        presentItems_ = items_.size(); // written, so present
    }
    if (upTo <= presentItems_ || upTo > items_.capacity())
        return;
    const std::size_t ahead = std::min(items_.capacity(), upTo + ItemsPresentAhead);
    // The readers fill fresh memory: tens of thousands of entries in blocks and
    // the list of their pointers, made present a stretch at a time.
    platform::MakePagesPresent(items_.data() + presentItems_, (ahead - presentItems_) * sizeof(void*));
    presentItems_ = ahead;
}

void TRangeList::SetCapacity(int capacity) {
    if (capacity < Count())
        capacity = Count();
    makeItemsPresent(static_cast<std::size_t>(capacity));
    items_.resize(static_cast<std::size_t>(capacity), nullptr);
    inBlock_.resize(static_cast<std::size_t>(capacity), false);
}

// Grows as the platform's list does when asked for no capacity.
void TRangeList::grow() {
    const int cap = Capacity();
    SetCapacity(cap + (cap > 64 ? cap / 4 : cap > 8 ? 16 : 4));
}

int TRangeList::Add(TAddressEntry* entry) {
    if (count_ == items_.size())
        grow();
    items_[count_] = entry;
    inBlock_[count_] = false;
    return static_cast<int>(count_++);
}

template <class Entry> Entry* TRangeList::addInBlock() {
    static_assert(alignof(Entry) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__ &&
                  sizeof(Entry) <= BlockBytes);
    std::size_t at = (blockUsed_ + alignof(Entry) - 1) / alignof(Entry) * alignof(Entry);
    if (blocks_.empty() || at + sizeof(Entry) > BlockBytes) {
        blocks_.emplace_back(new (std::align_val_t(PageBytes)) std::byte[BlockBytes]);
        platform::MakePagesPresent(blocks_.back().get(), BlockBytes);
        at = 0;
    }
    if (count_ == items_.size())
        grow();
    auto* entry = new (blocks_.back().get() + at) Entry;
    blockUsed_ = at + sizeof(Entry);
    items_[count_] = entry;
    inBlock_[count_] = true;
    ++count_;
    return entry;
}

void TRangeList::FreeAll() {
    for (std::size_t i = 0; i < count_; ++i) {
        if (inBlock_[i])
            items_[i]->~TAddressEntry();
        else
            delete items_[i];
        items_[i] = nullptr;
    }
    count_ = 0;
    blocks_.clear();
    blockUsed_ = 0;
}

int TRangeList::findIn(std::intptr_t Key, int lo, int hi) const {
    // Iterative form of the halving step; the result is that of the recursion.
    for (;;) {
        if (lo == hi)
            return lo;
        if (hi - lo == 1)
            return items_[static_cast<std::size_t>(hi)]->Address <= Key ? hi : lo;
        const int mid = lo + (hi - lo) / 2;
        const std::intptr_t at = items_[static_cast<std::size_t>(mid)]->Address;
        if (at == Key)
            return mid;
        if (at < Key)
            lo = mid;
        else
            hi = mid;
    }
}

int TRangeList::Find(std::intptr_t Key) const {
    return findIn(Key, 0, Count() - 1);
}

void TRangeList::ReadMapFile(const std::string& FileName, std::vector<std::string>& UnitNames,
                             std::intptr_t& AddrDelta) {
    AddrDelta = markerAddress() - DefaultMarkerOffset;
    std::uint16_t unitIndex = 0;

    MapFile file(FileName);
    if (!file.IsOpen())
        return;
    UnitIndexer units(UnitNames);
    // A line entry takes 20 characters of the map, so the map's size bounds
    // their number. Reserved, not filled: the capacity rule still decides
    // Capacity, and pages never written cost nothing, but the list is not
    // copied over and over as it grows.
    std::error_code sizeUnknown;
    if (const auto bytes = std::filesystem::file_size(FileName, sizeUnknown); !sizeUnknown) {
        items_.reserve(count_ +
                       static_cast<std::size_t>(std::min(bytes / 20, MostReservedEntries)));
        inBlock_.reserve(items_.capacity());
    }

    std::string_view line;
    while (file.ReadLine(line) && !contains(line, "Publics by Value")) {
    }
    while (file.ReadLine(line)) {
        if (contains(line, "TextStart")) {
            AddrDelta = markerAddress() - static_cast<std::intptr_t>(maptext::HexField(line, 7));
            break;
        }
    }
    while (file.ReadLine(line)) {
        if (contains(line, "Line numbers for ")) {
            unitIndex = units.IndexOf(maptext::UnitFileName(line));
            break;
        }
    }
    while (file.ReadLine(line)) {
        if (mayHoldSectionLandmark(line)) {
            if (contains(line, "Program entry point"))
                break;
            if (contains(line, "Line numbers for ")) {
                unitIndex = units.IndexOf(maptext::UnitFileName(line));
                continue;
            }
        }
        for (int cell = 0; cell < 4; ++cell) {
            const std::size_t start = static_cast<std::size_t>(cell) * 20; // 0-based
            if (line.size() <= start + 19)
                break;
            const std::int32_t lineNumber = maptext::DecimalField(line, start + 1, 6);
            const std::intptr_t address =
                static_cast<std::intptr_t>(maptext::HexField(line, start + 13)) + AddrDelta;
            TRange* entry = addInBlock<TRange>();
            entry->LineNumber = lineNumber;
            entry->Address = address;
            entry->UnitIndex = unitIndex;
        }
        applyCapacityRule();
    }
}

void TRangeList::ReadMapFile1(const std::string& FileName, std::intptr_t AddrDelta) {
    MapFile file(FileName);
    if (!file.IsOpen())
        return;

    std::string_view line;
    while (file.ReadLine(line) && !contains(line, "Publics by Value")) {
    }
    while (file.ReadLine(line) && !contains(line, "Line numbers for")) {
        if (contains(line, "0001:")) {
            const std::intptr_t address =
                static_cast<std::intptr_t>(maptext::HexField(line, 7)) + AddrDelta;
            TRange1* entry = addInBlock<TRange1>();
            entry->Address = address;
            entry->SymbolName = maptext::Field(line, 22, 99);
        }
        applyCapacityRule();
    }
}
