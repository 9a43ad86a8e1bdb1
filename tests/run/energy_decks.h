/*
 * Builds input decks as plain text and turns the two forms of the energy-expression file into one
 * structure. Each deck is a run of cases opened by a "*" line and closed by a final "**". Both
 * parsers walk their input once with a single cursor, in the order header, orbitals, totals, three
 * blocks, so a record read too many or too few shifts everything after it. They give tags and
 * labels the same spelling, which lets tests compare the two forms entry by entry.
 */
#pragma once
// Decks of small levels for the energy-expression tests and readers of the energy-expression
// file written independently of the program's own reader.
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace krv::test::edeck {

// Each string in cfgs carries its own closing " :", and so does jrec, because the deck builder
// copies them unchanged.
struct DeckCase {
    std::string tag, title;
    int z, npart;
    std::vector<std::string> cfgs;
    std::string jrec;
};

// The nine SCF-input records of a level.
inline std::vector<std::string> scf_records() { return {"1", "0 :", "-2 1 0 0 :", "0", "n", "n", "n", "n", ":"}; }

// One case of the template: the files answers and Breit "neg", or "ful" with "n n".
inline std::string one_case(const DeckCase& c, const std::string& files, bool breit_full) {
    std::string s = "*" + c.tag + " " + c.title + "\n";
    std::vector<std::string> r = {":", "n", std::to_string(c.z), "krv", files};
    // The answer "ful" brings one more record, "n n"; "neg" stands alone. Records carry no names,
    // so their order is all that tells them apart.
    if (breit_full) {
        r.push_back("ful");
        r.push_back("n n");
    } else {
        r.push_back("neg");
    }
    for (const char* x : {"n", "ener", "n n :", "n", "n", "y 500 :"}) r.push_back(x);
    r.push_back(std::to_string(c.npart));
    r.push_back("given");
    for (const std::string& x : c.cfgs) r.push_back(x);
    for (const std::string& x : r) s += "    " + x + "\n";
    // The number of configurations is written nowhere; this unindented "end" closes their list,
    // and the J record must follow it.
    s += "end\n";
    s += "    " + c.jrec + "\n    n\n";
    for (const std::string& x : scf_records()) s += "    " + x + "\n";
    return s;
}

inline const std::vector<DeckCase>& e1_cases() {
    // Built on the first call and kept for the whole run, so the returned reference stays valid.
    // s20 and s22 differ only in the second number of the J record: "2 0 :" is titled 2M=0, "2 :"
    // is titled 2M=2.
    static const std::vector<DeckCase> cases = {
        {"s00", "He 1s 2s  2J=0", 2, 2, {"1s(1) 2s(1) :"}, "0 :"},
        {"s20", "He 1s 2s  2J=2 2M=0", 2, 2, {"1s(1) 2s(1) :"}, "2 0 :"},
        {"s22", "He 1s 2s  2J=2 2M=2", 2, 2, {"1s(1) 2s(1) :"}, "2 :"},
        {"p12", "He 1s 2p  2J=2", 2, 2, {"1s(1) 2p(1) :"}, "2 :"},
        {"h02", "He 1s2 and 1s 2s  2J=0", 2, 2, {"1s(2) :", "1s(1) 2s(1) :"}, "0 :"},
        {"c20", "C 1s2 2s2 2p2  2J=0", 6, 6, {"1s(2) 2s(2) 2p(2) :"}, "0 :"},
        {"c24", "C 1s2 2s2 2p2  2J=4", 6, 6, {"1s(2) 2s(2) 2p(2) :"}, "4 :"},
        {"ne0", "Ne 1s2 2s2 2p6  2J=0", 10, 10, {"1s(2) 2s(2) 2p(6) :"}, "0 :"},
    };
    return cases;
}

// Deck E1 (files "y y n y"), E2 ("y y y y") and their read-back forms.
inline std::string deck_e1(const std::string& files) {
    std::string s;
    for (const DeckCase& c : e1_cases()) s += one_case(c, files, false);
    return s + "**\n";
}

// Deck E3: two Breit cases and a case whose second level is one particle in one orbital.
inline std::string deck_e3(const std::string& files) {
    std::string s = one_case({"p1f", "He 1s 2p  2J=2  Breit option ful", 2, 2, {"1s(1) 2p(1) :"}, "2 :"}, files, true);
    s += one_case({"h2f", "He 1s2  Breit option ful", 2, 2, {"1s(2) :"}, "0 :"}, files, true);
    // Written out by hand because the template holds one level only. Here two particle numbers,
    // two configuration lists each with its own "end", two J records and two sets of SCF records
    // are needed.
    s += "*b12 He 1s 2p and He+ 1s  one-particle level\n";
    for (const std::string& x : {std::string(":"), std::string("n"), std::string("2"), std::string("krv"), files,
                                 std::string("ful"), std::string("n n"), std::string("n"), std::string("phot 500 nm"),
                                 std::string("y"), std::string("y"), std::string("n n :"), std::string("n"),
                                 std::string("n"), std::string("y 500 :"), std::string("2"), std::string("1"),
                                 std::string("given"), std::string("1s(1) 2p(1) :")})
        s += "    " + x + "\n";
    s += "end\n    1s(1) :\nend\n    2 2\n    1 1\n    n\n";
    for (int lev = 0; lev < 2; ++lev)
        for (const std::string& x : scf_records()) s += "    " + x + "\n";
    return s + "**\n";
}

// Deck E4: singles and doubles of C 2s2 2p2 from 2s up to `upto` (4f: 264 CSFs).
inline std::string deck_e4(const std::string& files, const std::string& upto = "4f") {
    std::string s = "*sd4 C 1s2 2s2 2p2  singles and doubles from 2s up to " + upto + "  2J=0\n";
    for (const char* x : {":", "n", "6", "krv"}) s += std::string("    ") + x + "\n";
    s += "    " + files + "\n";
    for (const char* x : {"neg", "n", "ener", "n n :", "n", "n", "y 500 :", "6", "build", "1s(2) 2s(2) 2p(2) :"})
        s += std::string("    ") + x + "\n";
    // With "build" the configuration above is the starting point, and this record gives the
    // orbital range; `upto` also goes into the title.
    s += "end\n    2s " + upto + "\n    y\n    n\n    0 :\n    n\n";
    for (const std::string& x : scf_records()) s += "    " + x + "\n";
    return s + "**\n";
}

// coef2 is filled only for "rm". The numbers in o count from 1 and stay 0 after a formatted read,
// so compare the two file forms through labels.
struct Entry {
    std::string tag;  // "f", "g", "r", "oei", "rm", "rmt"
    double coef = 0.0, coef2 = 0.0;
    int i = 0, j = 0, k = 0;
    std::string labels;  // the four labels separated by one blank
    int o[4] = {0, 0, 0, 0};  // orbital numbers (unformatted files)
};

// occupations is indexed by orbital first, then by CSF. closings counts the end marks found, so a
// complete file gives 3 and a truncated one gives less.
struct EnergyFile {
    std::vector<int> header;  // norb, ncsf, Breit option, 2J, 2M
    std::vector<std::string> orbital_labels;
    std::vector<std::vector<int>> occupations;  // per orbital
    std::vector<int> totals;
    std::vector<Entry> coulomb, magnetic, retardation;
    int closings = 0;
};

inline std::string trim(std::string_view s) {
    const auto a = s.find_first_not_of(' ');
    if (a == std::string_view::npos) return "";
    const auto b = s.find_last_not_of(' ');
    return std::string(s.substr(a, b - a + 1));
}

// Cuts by column, not by blanks, since full fields touch: with w = 3, "  1-10" gives 1 and -10. A
// tail shorter than w is dropped, and a blank field makes stoi throw.
inline std::vector<int> ints(const std::string& line, int w) {
    std::vector<int> v;
    for (std::size_t p = 0; p + static_cast<std::size_t>(w) <= line.size(); p += static_cast<std::size_t>(w))
        v.push_back(std::stoi(line.substr(p, static_cast<std::size_t>(w))));
    return v;
}

// stod stops at a Fortran "D" without an error, so "1.5D-03" would read as 1.5 if the letter were
// not replaced first.
inline double dvalue(std::string s) {
    for (char& c : s)
        if (c == 'D') c = 'E';
    return std::stod(s);
}

// Shrinks each run of blanks to one, so padded columns match the labels the unformatted reader
// puts together.
inline std::string join_labels(const std::string& field) {
    std::istringstream in(field);
    std::string w, out;
    while (in >> w) out += (out.empty() ? "" : " ") + w;
    return out;
}

// Reads a formatted file: header, orbitals, totals and the three blocks.
inline EnergyFile parse_formatted(const std::string& text) {
    EnergyFile f;
    std::vector<std::string> ls;
    {
        std::istringstream in(text);
        std::string l;
        while (std::getline(in, l)) ls.push_back(l);
    }
    std::size_t p = 0;
    f.header = ints(ls[p++], 10);
    const int norb = f.header[0], ncsf = f.header[1];
    for (int o = 0; o < norb; ++o) {
        f.orbital_labels.push_back(trim(ls[p++].substr(21)));
        std::vector<int> occ;
        // Occupations may wrap over several lines; reading goes on until ncsf values are there.
        while (static_cast<int>(occ.size()) < ncsf) {
            const std::vector<int> v = ints(ls[p++], 3);
            occ.insert(occ.end(), v.begin(), v.end());
        }
        // With no CSFs the loop above reads nothing, yet the orbital still has its occupation
        // line. Without this step the next label would be taken from it.
        if (ncsf == 0) ++p;
        f.occupations.push_back(occ);
    }
    f.totals = ints(ls[p++], 10);
    std::vector<Entry>* blocks[3] = {&f.coulomb, &f.magnetic, &f.retardation};
    for (std::vector<Entry>* b : blocks) {
        // The end mark is compared whole, including its trailing blank.
        while (p < ls.size() && ls[p] != "end ") {
            const std::string& l = ls[p++];
            Entry e;
            e.tag = trim(l.substr(0, 4));
            e.coef = dvalue(l.substr(4, 19));
            e.i = std::stoi(l.substr(23, 5));
            e.j = std::stoi(l.substr(28, 5));
            e.k = std::stoi(l.substr(33, 5));
            e.labels = join_labels(l.size() > 38 ? l.substr(38) : "");
            // An "rm" entry takes two lines, the second holding coef2 in the same columns as coef.
            // It must be consumed here or it would be parsed as an entry of its own.
            if (e.tag == "rm") e.coef2 = dvalue(ls[p++].substr(4, 19));
            b->push_back(e);
        }
        if (p < ls.size()) {
            ++f.closings;
            ++p;
        }
    }
    return f;
}

// Reads an unformatted file (4-byte record markers).
inline EnergyFile parse_unformatted(const std::string& b) {
    std::vector<std::string> recs;
    for (std::size_t p = 0; p + 4 <= b.size();) {
        int32_t len = 0;
        std::memcpy(&len, b.data() + p, 4);
        recs.push_back(b.substr(p + 4, static_cast<std::size_t>(len)));
        // The length stands before and after the data, hence the 8: a 20-byte record moves the
        // cursor by 28.
        p += 8 + static_cast<std::size_t>(len);
    }
    // These helpers copy bytes because a value may sit at any offset. They do not check the record
    // length, so the caller must stay inside it.
    auto i4 = [](const std::string& s, std::size_t at) {
        int32_t v = 0;
        std::memcpy(&v, s.data() + at, 4);
        return static_cast<int>(v);
    };
    auto i2 = [](const std::string& s, std::size_t at) {
        int16_t v = 0;
        std::memcpy(&v, s.data() + at, 2);
        return static_cast<int>(v);
    };
    auto r8 = [](const std::string& s, std::size_t at) {
        double v = 0;
        std::memcpy(&v, s.data() + at, 8);
        return v;
    };
    EnergyFile f;
    std::size_t r = 0;
    for (int k = 0; k < 5; ++k) f.header.push_back(i4(recs[r], 4 * static_cast<std::size_t>(k)));
    ++r;
    const int norb = f.header[0], ncsf = f.header[1];
    for (int o = 0; o < norb; ++o) {
        f.orbital_labels.push_back(trim(recs[r++].substr(24, 8)));
        std::vector<int> occ;
        for (int c = 0; c < ncsf; ++c) occ.push_back(i2(recs[r], 2 * static_cast<std::size_t>(c)));
        ++r;
        f.occupations.push_back(occ);
    }
    for (int k = 0; k < 6; ++k) f.totals.push_back(i4(recs[r], 4 * static_cast<std::size_t>(k)));
    ++r;
    // Needs the orbital labels read and e.o filled beforehand, with numbers from 1 to norb.
    auto labels = [&](const Entry& e) {
        std::string s;
        for (int k = 0; k < 4; ++k) s += (k ? " " : "") + f.orbital_labels[static_cast<std::size_t>(e.o[k] - 1)];
        return s;
    };
    std::vector<Entry>* blocks[3] = {&f.coulomb, &f.magnetic, &f.retardation};
    for (std::vector<Entry>* blk : blocks) {
        // No entry tag starts with 'e', so the first byte is enough to recognise the end of a
        // block.
        while (r < recs.size() && recs[r][0] != 'e') {
            const std::string& x = recs[r++];
            Entry e;
            const char t = x[0];
            // Expands the one-letter tags to the names of the formatted file; other letters, such
            // as f, g and r, are kept.
            e.tag = t == 'o' ? "oei" : t == 'm' ? "rm" : t == 't' ? "rmt" : std::string(1, t);
            // The second coefficient at byte 16 pushes the later fields back by 8: i moves from 16
            // to 24, the orbital numbers from 22 to 30.
            if (t == 'm') {
                e.coef = r8(x, 8);
                e.coef2 = r8(x, 16);
                e.i = i2(x, 24);
                e.j = i2(x, 26);
                e.k = i2(x, 28);
                for (int k = 0; k < 4; ++k) e.o[k] = i2(x, 30 + 2 * static_cast<std::size_t>(k));
            } else {
                e.coef = r8(x, 8);
                e.i = i2(x, 16);
                e.j = i2(x, 18);
                e.k = i2(x, 20);
                for (int k = 0; k < 4; ++k) e.o[k] = i2(x, 22 + 2 * static_cast<std::size_t>(k));
            }
            e.labels = labels(e);
            blk->push_back(e);
        }
        if (r < recs.size()) {
            const std::string& c = recs[r++];
            // Any record starting with 'e' ends the block, but it is counted only if it is exactly
            // 'e' followed by 39 zero bytes.
            if (c.size() == 40 && c == std::string("e") + std::string(39, '\0')) ++f.closings;
        }
    }
    return f;
}

// The whole line must match, trailing blanks included: "end" does not count "end ".
inline int count_lines(const std::string& text, const std::string& line) {
    std::istringstream in(text);
    std::string l;
    int n = 0;
    while (std::getline(in, l)) n += l == line;
    return n;
}

// rfind from position 0 can match only at the start of the line, so a later occurrence is not
// counted.
inline int count_prefix(const std::string& text, const std::string& prefix) {
    std::istringstream in(text);
    std::string l;
    int n = 0;
    while (std::getline(in, l)) n += l.rfind(prefix, 0) == 0;
    return n;
}

}  // namespace krv::test::edeck
