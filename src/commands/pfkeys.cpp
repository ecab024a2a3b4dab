// Function-key table, Enter rules and the label line built from the key labels.
#include "commands/pfkeys.h"

#include "platform/utext.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

PfState pf;

void pf_reset_state()
{
    pf = PfState{};
}

static int no_shift(uint8_t *raw)
{
    if (raw)
        *raw = 0;
    return 0;
}
static int eighty_columns() { return 80; }
static void draw_nothing(const std::string &) {}

PfLineOps pf_line_ops = {
    .shift_state = no_shift,
    .columns = eighty_columns,
    .draw = draw_nothing,
};

const PfKeySlot *pf_slot(int mode, int slot)
{
    if (mode < 0 || mode >= PF_MODES || slot < 1 || slot > PF_SLOTS)
        return nullptr;
    const PfKeySlot &s = pf.pf_key_table.sets[mode][slot];
    return s.defined ? &s : nullptr;
}

void pf_clear_all()
{
    for (auto &set : pf.pf_key_table.sets)
        for (auto &slot : set)
            slot = PfKeySlot{};
}

static bool is_blank(char c) { return c == ' ' || c == '\t'; }

int pf_define(int mode, const char *value)
{
    if (mode < 0 || mode >= PF_MODES || !value)
        return 1;
    const char *p = value;
    while (is_blank(*p))
        ++p;
    int offset = 0;
    switch (std::toupper(static_cast<unsigned char>(*p))) {
    case 'S': offset = PF_SHIFT_OFFSET; ++p; break;
    case 'C': offset = PF_CTRL_OFFSET; ++p; break;
    case 'A': offset = PF_ALT_OFFSET; ++p; break;
    default: break;
    }
    if (!std::isdigit(static_cast<unsigned char>(*p)))
        return 1;
    long n = 0;
    while (std::isdigit(static_cast<unsigned char>(*p))) {
        if (n < 1000)
            n = n * 10 + (*p - '0');
        ++p;
    }
    if (n < 1 || n > 12)
        return 1;
    PfKeySlot &slot = pf.pf_key_table.sets[mode][n + offset];
    while (is_blank(*p))
        ++p;
    if (!*p) {
        // A key with nothing after it removes the definition.
        slot = PfKeySlot{};
        return 0;
    }
    std::string label;
    std::string text;
    if (*p == '(') {
        const char *close = p + 1;
        while (*close && *close != ')')
            ++close;
        if (!*close)
            return 1;
        label.assign(p + 1, close);
        p = close + 1;
        while (is_blank(*p))
            ++p;
        text = p;
    } else {
        text = p;
        label = text;
    }
    PfKeySlot fresh;
    fresh.defined = true;
    // The label line gives a label three columns: a longer one is cut between characters.
    size_t keep = utext_fit(label.data(), label.size(), 3);
    keep = std::min(keep, sizeof fresh.label - 1);
    std::memcpy(fresh.label, label.data(), keep);
    fresh.text = std::move(text);
    slot = std::move(fresh);
    return 0;
}

int pf_label_gap(int columns)
{
    // At 80 columns this is 10 and the gap 2; at 132 it is 62 and the gap 7. Narrower screens keep
    // the gap of 2.
    int w = (columns - 1) - 69;
    if (w < 10)
        w = 10;
    return w / 10 + 1;
}

std::string pf_label_cell(const char *label)
{
    size_t len = utext_fit(label, std::strlen(label), 3);
    int pad = 3 - utext_width(label, len);
    return std::string(static_cast<size_t>(std::max(pad, 0)), ' ') + std::string(label, len);
}

std::string pf_label_text(int shift_class, int mode, int columns, bool flush_on)
{
    int gap = pf_label_gap(columns);
    int first = 1;
    switch (shift_class) {
    case 1: case 4: first = 1 + PF_SHIFT_OFFSET; break;
    case 2: first = 1 + PF_CTRL_OFFSET; break;
    case 3: first = 1 + PF_ALT_OFFSET; break;
    default: break;
    }
    std::string line = " ";
    for (int k = 1; k <= 10; ++k) {
        const PfKeySlot *slot = pf_slot(mode, first + k - 1);
        // Labels take three columns, shorter ones right-aligned.
        line += std::to_string(k) + "=" + pf_label_cell(slot ? slot->label : "");
        line.append(static_cast<size_t>(gap), ' ');
    }
    line.resize(line.size() - 2);
    switch (shift_class) {
    case 0: line += " S:\x19"; break;
    case 2: line += " C:\x18"; break;
    case 3: line += " A:\x18"; break;
    default: line += " S:\x18"; break;
    }
    line += flush_on ? " F:\x18" : " F:\x19";
    return line;
}

uint8_t pf_label_line(int redraw, int mode)
{
    uint8_t raw = 0;
    int shift_class = pf_line_ops.shift_state(&raw);
    if (redraw == 1 && shift_class == pf.pf_set_shown)
        return raw;
    int columns = pf_line_ops.columns();
    pf.pf_gap = static_cast<int16_t>(pf_label_gap(columns));
    pf.pf_line = pf_label_text(shift_class, mode, columns, pf.flush_mode != 0);
    if (redraw == 1)
        pf_line_ops.draw(pf.pf_line);
    pf.pf_set_shown = static_cast<int16_t>(shift_class);
    return raw;
}
