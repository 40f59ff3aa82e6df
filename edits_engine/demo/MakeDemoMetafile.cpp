// Builds the demo edits metafile from its readable source (QuendleDemo.edits) and the delivered
// record layout (layout.csv): make_demo_metafile SOURCE LAYOUT_CSV OUTPUT.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "edits_engine/logic/testkit/LogicAssembler.h"
#include "edits_engine/testkit/MetafileWriter.h"

using namespace trelka::testkit;

namespace {

// One row of the layout CSV. `type` is derived from the Justification column rather than read from
// it, and `start` and `length` are copied into each layout entry that names this item.
struct Item {
    int32_t number = 0;
    std::string title, itemName, fieldName, type;
    int32_t start = 0, length = 0;
};

// Splits one CSV line on commas that lie outside quotes. Quote characters only toggle the quoted
// state and are never copied, so `"a,b",c` yields `a,b` and `c`. CR characters are dropped
// wherever they occur.
std::vector<std::string> splitCsv(const std::string& line) {
    std::vector<std::string> out;
    std::string cell;
    bool quoted = false;
    for (char c : line) {
        if (c == '"') {
            quoted = !quoted;
        } else if (c == ',' && !quoted) {
            out.push_back(cell);
            cell.clear();
        } else if (c != '\r') {
            cell += c;
        }
    }
    // The last cell is pushed after the loop, so an empty line still yields one empty cell.
    if (quoted) throw std::runtime_error("a quote is not closed in: " + line);
    out.push_back(cell);
    return out;
}

// Maps item number to Item. The first line that is neither empty nor a `#` comment is the header,
// and later cells are matched to it by position. Cells beyond the header are ignored. A missing
// number column makes `stoi` throw, which `main` reports. A repeated item number keeps the last
// row.
std::map<int32_t, Item> readLayout(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::string line;
    std::vector<std::string> header;
    std::map<int32_t, Item> items;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        auto cells = splitCsv(line);
        if (header.empty()) {
            header = cells;
            continue;
        }
        std::map<std::string, std::string> row;
        // Columns are looked up by header name, so their order in the file does not matter.
        for (size_t i = 0; i < header.size() && i < cells.size(); ++i) row[header[i]] = cells[i];
        Item it;
        it.number = std::stoi(row["NAACCR_Item_No"]);
        it.title = row["Description"];
        it.itemName = row["ItemName"];
        it.fieldName = row["FieldName"];
        it.start = std::stoi(row["ColumnStart"]);
        it.length = std::stoi(row["FieldLength"]);
        it.type = row["Justification"] == "D" ? "D1" : "S";  // dates are stored as CCYYMMDD
        items[it.number] = it;
    }
    return items;
}

// Strips spaces, tabs and CRs at both ends; a line of only those characters becomes empty.
std::string trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return {};
    size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

// Drops as many leading characters as `keyword` has, then trims. The caller must already know the
// line starts with `keyword`. For example, `rest("message 12 Bad date", "message 12")` gives `Bad
// date`.
std::string rest(const std::string& line, const std::string& keyword) { return trim(line.substr(keyword.size())); }

bool startsWith(const std::string& s, const std::string& p) { return s.compare(0, p.size(), p) == 0; }

// Splits on any whitespace, so repeated blanks produce no empty words.
std::vector<std::string> words(const std::string& s) {
    std::istringstream in(s);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

}  // namespace

// Exit status is 2 for a wrong argument count, 1 for any failure while reading or building, and 0
// after the metafile is written.
int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: make_demo_metafile SOURCE LAYOUT_CSV OUTPUT\n";
        return 2;
    }
    try {
        const auto items = readLayout(argv[2]);
        std::ifstream in(argv[1]);
        if (!in) throw std::runtime_error(std::string("cannot read ") + argv[1]);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);

        MetafileBuilder b;
        std::map<int32_t, bool> used;  // items that a layout holds: dictionary fields
        std::vector<Layout> layouts;
        // Every item number in the source must exist in the CSV. An unknown number aborts the
        // whole build instead of being skipped.
        auto item = [&](int32_t n) -> const Item& {
            auto it = items.find(n);
            if (it == items.end()) throw std::runtime_error("item " + std::to_string(n) + " is not in the layout");
            return it->second;
        };

        // Block statements (`layout`, `table`, `edit`, `set`) advance `i` themselves past the
        // lines they consume. The outer loop therefore sees only top-level lines.
        for (size_t i = 0; i < lines.size(); ++i) {
            std::string line = trim(lines[i]);
            if (line.empty() || line[0] == '#') continue;
            if (startsWith(line, "layout ")) {
                auto w = words(line);
                Layout l;
                // In `layout 3 Main record`, word 1 is the number 3 and the rest of the line,
                // `Main record`, is the name.
                l.number = std::stoi(w.at(1));
                l.name = trim(rest(line, "layout " + w[1]));
                // Any run of directly following `items` lines is joined into this one layout, in
                // the order given.
                while (i + 1 < lines.size() && startsWith(trim(lines[i + 1]), "items ")) {
                    for (const auto& n : words(rest(trim(lines[++i]), "items"))) {
                        const Item& it = item(std::stoi(n));
                        l.items.push_back({it.number, it.type, it.start, it.length});
                        used[it.number] = true;
                    }
                }
                layouts.push_back(l);
            } else if (startsWith(line, "table ")) {
                auto w = words(line);
                std::vector<DbfField> columns;
                for (size_t c = 2; c < w.size(); ++c) {
                    size_t colon = w[c].find(':');
                    // Each column word has the form `NAME:WIDTH`, and every column is character
                    // type with no decimals.
                    columns.push_back({w[c].substr(0, colon), 'C', std::stoi(w[c].substr(colon + 1)), 0});
                }
                std::vector<std::vector<std::string>> rows;
                // Rows run up to a line reading `end`. Each row is split at its first bar into key
                // and label, and a row without a bar gets an empty label.
                while (++i < lines.size() && trim(lines[i]) != "end") {
                    std::string row = trim(lines[i]);
                    size_t bar = row.find('|');
                    rows.push_back({row.substr(0, bar), bar == std::string::npos ? "" : row.substr(bar + 1)});
                }
                // The table is indexed on its first column; `columns.at(0)` throws when the
                // `table` line lists no columns.
                b.addCodeTable(w.at(1), columns, rows, {{columns.at(0).name, 0}});
            } else if (startsWith(line, "codes ")) {
                auto w = words(line);
                const std::string& from = w.at(2);
                const std::string& to = w.at(3);
                // The prefix is everything before the first digit of the low code, and the
                // remaining width is reused for padding. With `codes T C010 C015 Site`: prefix
                // `C`, width 3, and codes `C010` to `C015` labelled `Site C010` and so on.
                size_t digits = from.find_first_of("0123456789");
                std::string prefix = from.substr(0, digits);
                size_t width = from.size() - digits;
                // The high bound is read from the same character position as the low one, so both
                // codes must share the prefix length.
                int low = std::stoi(from.substr(digits)), high = std::stoi(to.substr(digits));
                std::string label = trim(line.substr(line.find(to) + to.size()));
                std::vector<std::vector<std::string>> rows;
                for (int n = low; n <= high; ++n) {
                    std::string code = std::to_string(n);
                    code = prefix + std::string(width - std::min(width, code.size()), '0') + code;
                    rows.push_back({code, label + " " + code});
                }
                // The CODE column is exactly prefix plus digits wide, while labels get a fixed 40
                // characters.
                b.addCodeTable(w.at(1), {{"CODE", 'C', int(prefix.size() + width), 0}, {"LABEL", 'C', 40, 0}}, rows,
                               {{"CODE", 0}});
            } else if (startsWith(line, "message ")) {
                auto w = words(line);
                // The message number is word 1, and the text is everything after it, trimmed.
                b.addMessage(std::stoi(w.at(1)), rest(line, "message " + w[1]));
            } else if (startsWith(line, "edit ")) {
                MetafileBuilder::Edit e;
                e.name = rest(line, "edit");
                // An edit block ends only at `end edit`. A bare `end` inside it closes just a
                // `logic` subblock.
                while (++i < lines.size() && trim(lines[i]) != "end edit") {
                    std::string l = trim(lines[i]);
                    if (startsWith(l, "message ")) {
                        e.message = std::stoi(rest(l, "message"));
                    } else if (startsWith(l, "fields ")) {
                        for (const auto& n : words(rest(l, "fields"))) e.fields.push_back(item(std::stoi(n)).number);
                    } else if (startsWith(l, "description ")) {
                        e.description = rest(l, "description");
                    } else if (startsWith(l, "help ")) {
                        e.help = rest(l, "help");
                    } else if (l == "logic") {
                        std::string source;
                        while (++i < lines.size() && trim(lines[i]) != "end") source += lines[i] + "\n";
                        auto bytes = trelka::logic::testkit::assembleLogic(source);
                        e.logic.assign(bytes.begin(), bytes.end());
                        while (!e.logic.empty() && e.logic.back() == '\0') e.logic.pop_back();
                    } else if (!l.empty() && l[0] != '#') {
                        throw std::runtime_error("unknown line in edit " + e.name + ": " + l);
                    }
                }
                b.addEdit(e);
            } else if (startsWith(line, "set ")) {
                std::string name = rest(line, "set");
                std::vector<std::string> names;
                // Edit names are listed one per line up to `end`, and blank lines are skipped.
                while (++i < lines.size() && trim(lines[i]) != "end")
                    if (!trim(lines[i]).empty()) names.push_back(trim(lines[i]));
                b.addEditSetOf(name, names);
            } else {
                throw std::runtime_error("unknown line: " + line);
            }
        }
        // The dictionary: every item a layout holds, titled as the layout titles it.
        for (const auto& [n, yes] : used) {
            const Item& it = item(n);
            // A title over 25 characters is refused, while the item and field names are silently
            // cut to 25.
            if (it.title.size() > 25) throw std::runtime_error("title longer than 25 characters: " + it.title);
            b.addField({it.number, it.title, it.itemName.substr(0, 25), it.fieldName.substr(0, 25), ""});
        }
        // Layouts are added only after the whole dictionary, and in source order.
        for (const auto& l : layouts) b.addLayout(l);
        b.write(argv[3]);
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "make_demo_metafile: " << e.what() << "\n";
        return 1;
    }
}
