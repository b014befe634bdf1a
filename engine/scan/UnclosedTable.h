#pragma once
// Where a table without an end of its own stops being whole. A document cut by
// the end of the data, or garbled by damage, inside a table leaves a "<w:tbl>"
// that no "</w:tbl>" closes; its rows up to the damage are still whole and are
// kept, and whatever follows its last whole row is read as it stands.
#include <vector>

#include "engine/scan/TagProbe.h"
#include "platform/core/Types.h"

class UnclosedTableWalk {
public:
    explicit UnclosedTableWalk(TagProbe& probe) : m_probe(probe) {}

    // For the table whose "<w:tbl>" lies at tag: the offset just after the
    // "</w:tr>" of its last whole row, or -1 when it has none (or the job was
    // stopped). A whole row is a "<w:tr" and the "</w:tr>" that closes it, with
    // tables nested in its cells counted; the walk stops where the table can no
    // longer go on: a paragraph, a table or an end tag of the body standing
    // directly in it. Tables nested in the walked one that have no end either
    // are remembered on the way, so a later question about them reads nothing
    // again: every byte is walked once however deep the unclosed tables nest.
    LONGLONG WholeRowsEnd(LONGLONG tag);

private:
    struct Remembered {
        LONGLONG tag;
        LONGLONG wholeRowsEnd;
    };
    void Walk(LONGLONG tag);

    TagProbe& m_probe;
    std::vector<Remembered> m_remembered;  // of the last walk, by tag
};
