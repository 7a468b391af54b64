// The IPv4 address edit: what each key does to the four parts, and which
// texts are a whole address.
#include <gtest/gtest.h>

#include "platform/IpAddressEdit.h"

namespace {

using platform::IpEditState;

// A state written as text with "|" for the cursor and "^" for the other end
// of a selection: "192.^168|.0.1" has the second part selected.
IpEditState State(const QString& marked) {
    IpEditState s;
    int anchor = -1;
    for (const QChar c : marked) {
        if (c == u'|')
            s.cursor = static_cast<int>(s.text.size());
        else if (c == u'^')
            anchor = static_cast<int>(s.text.size());
        else
            s.text += c;
    }
    s.anchor = anchor < 0 ? s.cursor : anchor;
    return s;
}

QString Marked(const IpEditState& s) {
    QString out = s.text;
    if (s.anchor == s.cursor) return out.insert(s.cursor, u'|');
    // Insert the later mark first, so the earlier position stays right.
    if (s.anchor > s.cursor) return out.insert(s.anchor, u'^').insert(s.cursor, u'|');
    return out.insert(s.cursor, u'|').insert(s.anchor, u'^');
}

TEST(IpAddressRules, EachKeyOnTheFourParts) {
    constexpr char16_t Bs = platform::IpBackspace;
    constexpr char16_t Del = platform::IpDelete;
    const struct {
        const char* what;
        const char16_t* before;
        char16_t key;
        const char16_t* after;  // nullptr: refused
    } cases[] = {
        // Nothing typed yet: the first digit starts the first part wherever the cursor stands.
        {"empty address, cursor at the end", u"0.0.0.0|", u'1', u"1|.0.0.0"},
        {"empty address, cursor in the third part", u"0.0.|0.0", u'1', u"1|.0.0.0"},
        {"empty address, cursor at the start", u"|0.0.0.0", u'7', u"7|.0.0.0"},
        {"blank parts count as empty", u"..|.", u'5', u"5|..."},
        // A lone 0 is typed over.
        {"digit after a lone 0", u"1.0|.0.0", u'5', u"1.5|.0.0"},
        {"digit before a lone 0", u"1.|0.0.0", u'5', u"1.5|.0.0"},
        {"0 over a lone 0", u"1.0|.0.0", u'0', u"1.0|.0.0"},
        {"digits go where the cursor is", u"1|.0.0.1", u'9', u"19|.0.0.1"},
        {"into the middle of a part", u"1|5.0.0.1", u'2', u"12|5.0.0.1"},
        // "." and the keypad's "," move on, selecting the next part.
        {"dot after a part", u"192|.0.0.0", u'.', u"192.^0|.0.0"},
        {"dot from the middle of a part", u"1|92.168.0.1", u'.', u"192.^168|.0.1"},
        {"keypad comma", u"192|.0.0.0", u',', u"192.^0|.0.0"},
        {"dot onto a blank part", u"1|...", u'.', u"1.|.."},
        {"dot in the last part", u"1.2.3.4|", u'.', nullptr},
        {"a digit replaces the selected part", u"192.^168|.0.1", u'1', u"192.1|.0.1"},
        // A fourth digit moves on too, and replaces what the next part held.
        {"fourth digit", u"192|.0.0.0", u'1', u"192.1|.0.0"},
        {"fourth digit over a full next part", u"192|.168.0.1", u'1', u"192.1|.0.1"},
        {"fourth digit in the last part", u"1.2.3.255|", u'1', nullptr},
        {"fourth digit inside a full part", u"19|2.0.0.1", u'1', nullptr},
        // Parts stay 0..255, written without leading zeros.
        {"above 255", u"25|.0.0.1", u'6', nullptr},
        {"255", u"25|.0.0.1", u'5', u"255|.0.0.1"},
        {"a leading zero", u"|5.0.0.1", u'0', nullptr},
        {"a letter", u"1.2.3.4|", u'a', nullptr},
        {"a blank", u"1.2.3.4|", u' ', nullptr},
        // A selection over several parts: its digits go, the dots stay.
        {"whole address selected", u"^127.0.0.1|", u'1', u"1|..."},
        {"selection across a dot", u"192.1^68.0|.1", u'5', u"192.15|..1"},
        {"too large after the selection goes", u"25^0.1|.0.1", u'7', nullptr},
        // Backspace and Delete step over the dots.
        {"backspace", u"192.168|.0.1", Bs, u"192.16|.0.1"},
        {"backspace at a part's start", u"192.|168.0.1", Bs, u"19|.168.0.1"},
        {"backspace past a blank part", u"1.|..", Bs, u"|..."},
        {"backspace leaving a leading zero", u"1|05.0.0.1", Bs, u"|5.0.0.1"},
        {"backspace at the start", u"|1.2.3.4", Bs, nullptr},
        {"backspace of a selection", u"^127.0.0.1|", Bs, u"|..."},
        {"delete", u"192|.168.0.1", Del, u"192.|68.0.1"},
        {"delete before a blank part", u"1|...", Del, u"1.|.."},
        {"delete at the end", u"1.2.3.4|", Del, nullptr},
        // A text of another form set by the program is typed over from the start.
        {"another form", u"host|", u'1', u"1|..."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        IpEditState s = State(QString::fromUtf16(c.before));
        const IpEditState start = s;
        const bool taken = platform::IpAddressKey(s, c.key);
        if (!c.after) {
            EXPECT_FALSE(taken) << Marked(s).toStdString();
            EXPECT_EQ(Marked(s).toStdString(), Marked(start).toStdString());
            continue;
        }
        EXPECT_TRUE(taken);
        EXPECT_EQ(Marked(s).toStdString(), QString::fromUtf16(c.after).toStdString());
    }
}

TEST(IpAddressRules, WholeAddressHasFourPartsAndIsNotZero) {
    const struct {
        const char* text;
        bool whole;
    } cases[] = {
        {"127.0.0.1", true},  {"192.168.0.5", true}, {"255.255.255.255", true}, {"0.0.0.1", true},
        {"0.0.0.0", false},   {"1.2.3", false},      {"1.2.3.", false},         {"1.2..4", false},
        {"256.1.1.1", false}, {"01.2.3.4", false},   {"1.2.3.4.5", false},      {"", false},
        {" 1.2.3.4", false},  {"1.2.3.1000", false}, {"a.b.c.d", false},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::IsWholeIpAddress(QString::fromLatin1(c.text)), c.whole) << c.text;
}

}  // namespace
