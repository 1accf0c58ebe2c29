/*
 * Turns addr2line's answers into the store's symbol table. LocationBreakpoints picks the offsets
 * worth asking about. The caller gets an answer at each one, then ForgetUnitsOutsideTheirRanges
 * and TakeLineFilesFromTable correct those answers in place. BuildSymbolTable then turns them into
 * line rows, unit segments and public symbols. Throughout, locations[i] belongs to breakpoints[i],
 * and every loop stops at the shorter of the two lists. AddPublicSymbols reads the segments that
 * AddLineTables wrote, so the line tables are always built first.
 */
#include "tools/symbol_store_packer/symbol_table_builder.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <optional>

namespace brevant::symbols {

namespace {

// Numbers units in the order they are first seen and appends each new name to the table's unit
// list. Files whose UnitNameOfFile agree share one number; for example, the first unit met gets 0
// and the next different one gets 1. An empty file name gets kNoUnit.
class UnitIndex {
public:
    explicit UnitIndex(std::vector<std::string>& units) : units_(units) {}
    std::uint32_t Of(const std::string& file) {
        if (file.empty()) return kNoUnit;
        const std::string unit = UnitNameOfFile(file);
        auto [place, inserted] = indexes_.try_emplace(unit, static_cast<std::uint32_t>(units_.size()));
        if (inserted) units_.push_back(unit);
        return place->second;
    }

private:
    std::vector<std::string>& units_;
    std::map<std::string, std::uint32_t> indexes_;
};

// Turns an absolute address into an offset from the image base when it lies in the half-open code
// range. For example, with base 0x400000 and code [0x1000, 0x5000), address 0x401000 gives 0x1000,
// while 0x405000 and anything below 0x401000 give nothing.
std::optional<std::uint32_t> OffsetInCode(std::uint64_t address, const CodeRange& code) {
    if (address < code.imageBase + code.start || address >= code.imageBase + code.end) return std::nullopt;
    return static_cast<std::uint32_t>(address - code.imageBase);
}

// Consecutive breakpoints with the same (line unit, line) pair fold into one row, and those with
// the same file unit fold into one segment. For example, 0x1000 a.cpp:10, 0x1004 a.cpp:10 and
// 0x1008 a.cpp:11 give rows at 0x1000 and 0x1008 and a single segment at 0x1000. Both "last"
// values start empty, so the first breakpoint always opens a row and a segment. Because the
// breakpoints are sorted, rows and segments come out ascending.
void AddLineTables(SymbolTable& table, const std::vector<std::uint32_t>& breakpoints,
                   const std::vector<SourceLocation>& locations) {
    UnitIndex units(table.units);
    std::optional<std::pair<std::uint32_t, std::int32_t>> lastLine;
    std::optional<std::uint32_t> lastUnit;
    for (std::size_t index = 0; index < breakpoints.size() && index < locations.size(); ++index) {
        const SourceLocation& location = locations[index];
        const std::uint32_t unit = units.Of(location.file);
        const std::uint32_t lineUnit = location.lineFile.empty() ? unit : units.Of(location.lineFile);
        // A row is a stretch of one line of one file; a segment a stretch of one unit.
        if (lastLine != std::pair(lineUnit, location.line)) {
            table.lines.push_back(LineRow{breakpoints[index], location.line, lineUnit});
        }
        if (lastUnit != unit) table.segments.push_back(Segment{breakpoints[index], unit});
        lastLine = std::pair(lineUnit, location.line);
        lastUnit = unit;
    }
    // The last row closes the table: nothing is known beyond the code.
    table.lines.push_back(LineRow{table.codeEnd, 0});
}

// The map is keyed by offset, so symbols come out ascending, one per address. The first name seen
// at an offset is kept unless a later one is global (an uppercase nm type) and the kept one is
// not. Names starting with '.' are skipped as section names.
void AddPublicSymbols(SymbolTable& table, const std::vector<NmSymbol>& symbols, const CodeRange& code) {
    std::map<std::uint32_t, const NmSymbol*> chosen;
    auto isGlobal = [](const NmSymbol& symbol) { return symbol.type >= 'A' && symbol.type <= 'Z'; };
    for (const NmSymbol& symbol : symbols) {
        const auto offset = OffsetInCode(symbol.address, code);
        if (!offset || symbol.name.empty() || symbol.name.front() == '.') continue;
        auto [place, inserted] = chosen.try_emplace(*offset, &symbol);
        if (!inserted && isGlobal(symbol) && !isGlobal(*place->second)) place->second = &symbol;
    }
    // Segments are ascending, so one pass walks them alongside the symbols.
    std::size_t segment = 0;
    std::uint32_t unit = kNoUnit;
    for (const auto& [start, symbol] : chosen) {
        // A symbol takes the unit of the last segment starting at or before it. A symbol before
        // every segment keeps kNoUnit.
        while (segment < table.segments.size() && table.segments[segment].start <= start) {
            unit = table.segments[segment++].unit;
        }
        table.symbols.push_back(PublicSymbol{start, symbol->name, unit});
    }
}

}  // namespace

// The code's start is always a breakpoint, even when no listing names it. Each range end is one
// past the unit's last byte, so an end equal to the code end falls outside OffsetInCode and is
// dropped. Sorting and removing duplicates gives the strictly ascending list that every later step
// searches by binary search.
std::vector<std::uint32_t> LocationBreakpoints(const std::vector<std::uint64_t>& lineRows,
                                               const std::vector<AddressRange>& unitRanges,
                                               const std::vector<NmSymbol>& symbols, const CodeRange& code) {
    std::vector<std::uint32_t> breakpoints{code.start};
    auto add = [&](std::uint64_t address) {
        if (const auto offset = OffsetInCode(address, code)) breakpoints.push_back(*offset);
    };
    for (std::uint64_t address : lineRows) add(address);
    for (const AddressRange& range : unitRanges) {
        add(range.start);
        add(range.start + range.length);
    }
    for (const NmSymbol& symbol : symbols) add(symbol.address);
    std::sort(breakpoints.begin(), breakpoints.end());
    breakpoints.erase(std::unique(breakpoints.begin(), breakpoints.end()), breakpoints.end());
    return breakpoints;
}

void TakeLineFilesFromTable(std::vector<SourceLocation>& locations, const std::vector<std::uint32_t>& breakpoints,
                            std::vector<LineTableRow> rows, const CodeRange& code) {
    // Rows at one address keep the listing's order: the last of them is the one in effect.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const LineTableRow& a, const LineTableRow& b) { return a.address < b.address; });
    for (std::size_t index = 0; index < breakpoints.size() && index < locations.size(); ++index) {
        SourceLocation& location = locations[index];
        if (location.line <= 0) continue;
        const std::uint64_t address = code.imageBase + breakpoints[index];
        auto row =
            std::upper_bound(rows.begin(), rows.end(), address,
                             [](std::uint64_t wanted, const LineTableRow& each) { return wanted < each.address; });
        if (row == rows.begin()) continue;
        for (const std::uint64_t inEffect = std::prev(row)->address; row != rows.begin();) {
            --row;
            if (row->address != inEffect) break;
            if (row->line == location.line) {
                location.lineFile = row->file;
                break;
            }
        }
    }
}

void ForgetUnitsOutsideTheirRanges(std::vector<SourceLocation>& locations,
                                   const std::vector<std::uint32_t>& breakpoints,
                                   const std::vector<AddressRange>& unitRanges, const std::vector<NmSymbol>& symbols,
                                   const CodeRange& code) {
    // The ranges merged into disjoint stretches, ascending: [start, end).
    std::vector<AddressRange> sorted = unitRanges;
    std::sort(sorted.begin(), sorted.end(),
              [](const AddressRange& a, const AddressRange& b) { return a.start < b.start; });
    std::vector<std::pair<std::uint64_t, std::uint64_t>> stretches;
    // Ranges that overlap or merely touch are joined because of the <= test. For example,
    // [0x1000,0x1100) and [0x10f0,0x1200) become [0x1000,0x1200).
    for (const AddressRange& range : sorted) {
        const std::uint64_t end = range.start + range.length;
        if (!stretches.empty() && range.start <= stretches.back().second) {
            stretches.back().second = std::max(stretches.back().second, end);
        } else {
            stretches.emplace_back(range.start, end);
        }
    }
    // An address is covered when the last stretch starting at or before it also ends after it.
    auto covered = [&](std::uint64_t address) {
        auto after = std::upper_bound(stretches.begin(), stretches.end(), address,
                                      [](std::uint64_t wanted, const auto& each) { return wanted < each.first; });
        return after != stretches.begin() && address < std::prev(after)->second;
    };
    std::vector<std::uint64_t> starts;
    for (const NmSymbol& symbol : symbols) {
        if (!symbol.name.empty() && symbol.name.front() != '.' && OffsetInCode(symbol.address, code))
            starts.push_back(symbol.address);
    }
    std::sort(starts.begin(), starts.end());
    // The location at the start of the function that holds the address, when a unit covers it.
    auto functionStartLocation = [&](std::uint64_t address) -> const SourceLocation* {
        auto after = std::upper_bound(starts.begin(), starts.end(), address);
        if (after == starts.begin() || !covered(*std::prev(after))) return nullptr;
        const auto offset = static_cast<std::uint32_t>(*std::prev(after) - code.imageBase);
        auto at = std::lower_bound(breakpoints.begin(), breakpoints.end(), offset);
        if (at == breakpoints.end() || *at != offset) return nullptr;
        const auto index = static_cast<std::size_t>(at - breakpoints.begin());
        return index < locations.size() ? &locations[index] : nullptr;
    };
    for (std::size_t index = 0; index < breakpoints.size() && index < locations.size(); ++index) {
        SourceLocation& location = locations[index];
        const std::uint64_t address = code.imageBase + breakpoints[index];
        // Only answers with no line that name a file and lie outside every unit are touched. A
        // function start that this loop reaches is always covered, so it is never emptied here,
        // and reading it while walking is therefore sound.
        if (location.line > 0 || location.file.empty() || covered(address)) continue;
        // The tail of a function of the unit (its padding) stays with the function's unit.
        const SourceLocation* start = functionStartLocation(address);
        if (!start || start->file.empty() || UnitNameOfFile(start->file) != UnitNameOfFile(location.file))
            location = SourceLocation{};
    }
}

SymbolTable BuildSymbolTable(const std::vector<NmSymbol>& symbols, const std::vector<std::uint32_t>& breakpoints,
                             const std::vector<SourceLocation>& locations, const CodeRange& code,
                             std::string debugInfo) {
    // codeEnd must be set before AddLineTables, because the closing row takes its offset from it.
    SymbolTable table;
    table.codeStart = code.start;
    table.codeEnd = code.end;
    table.debugInfo = std::move(debugInfo);
    AddLineTables(table, breakpoints, locations);
    AddPublicSymbols(table, symbols, code);
    return table;
}

}  // namespace brevant::symbols
