/*
 * Finds and removes the bytes of an XML part that name relationships or notes the package does not
 * keep. FindDanglingReferenceCuts runs an expat parse whose Scan callbacks keep a stack of open
 * elements with their start offsets. At each start tag they decide whether the element, its
 * innermost graphic holder or only a hyperlink's tags must go, and they record the range when that
 * element ends. WriteWithoutRanges then copies the part once, chunk by chunk, skipping those
 * ranges, into a side file that replaces the target only after a whole copy.
 */
#include "engine/rebuild/CarriedPartReferences.h"

#include <expat.h>

#include <algorithm>
#include <memory>
#include <new>
#include <string_view>

#include "engine/BufferedFileOutput.h"
#include "engine/XmlCheck.h"
#include "engine/rebuild/AdvancedStop.h"
#include "engine/rebuild/DocumentRoot.h"
#include "platform/core/File.h"
#include "platform/core/FileSystem.h"

namespace {
// Serves both as the read buffer size and as the output's flush size, so the copy's memory stays
// fixed whatever the part's size.
constexpr UINT kChunk = 64 << 10;
// Beside the part while its mended copy is written, then renamed over it.
constexpr wchar_t kMendingSuffix[] = L"~";

bool IsMain(const XmlName& name) { return name.uri == kMainNamespace || name.uri == kStrictMainNamespace; }

// What holds a picture or an object as a whole, inside a run.
bool IsGraphicHolder(const XmlName& name) {
    return IsMain(name) && (name.local == "drawing" || name.local == "pict" || name.local == "object");
}

// A drawing's click or hover link: the drawing is whole without it.
bool IsDrawingLink(const XmlName& name) {
    return name.uri == "http://schemas.openxmlformats.org/drawingml/2006/main" && name.local.starts_with("hlink");
}

struct Scan {
    enum class Action { kKeep, kRemove, kUnwrap };
    // One open element: where its start tag begins and how many bytes that tag has, so a removal
    // can begin there.
    struct Open {
        XML_Index start;
        int startLength;
        Action action;
        bool holder;
        bool declaresNamespaces;
    };

    XML_Parser parser = nullptr;
    const std::set<std::string>* keptIds = nullptr;
    const DanglingReferences* notes = nullptr;
    std::vector<ByteRange>* cuts = nullptr;
    std::vector<Open> open;
    // The indexes in open of the holders among them, innermost last: finding the
    // one that holds a reference never walks the open elements.
    std::vector<std::size_t> holders;
    std::ptrdiff_t removing = -1;  // the open element being taken out, -1 for none
    // Expat calls the namespace-declaration handler before the start handler of the element that
    // declares them, so the next Start claims this flag for that element.
    bool declarationPending = false;
    bool unmendable = false;

    // Cuts arrive in order of their ends, an element's own after those inside it. Dropping the
    // tail ones that begin at or after begin therefore keeps the list in file order with none
    // nested. Example: hyperlink tags cut at 120..150 and 300..312 go when their picture's cut
    // 100..400 arrives.
    void Cut(ULONGLONG begin, ULONGLONG end) {
        // An element taken out takes with it whatever was cut inside it.
        while (!cuts->empty() && cuts->back().begin >= begin) cuts->pop_back();
        cuts->push_back({begin, end});
    }

    static void XMLCALL Start(void* userData, const XML_Char* rawName, const XML_Char** attributes) {
        auto* s = static_cast<Scan*>(userData);
        const XmlName name = SplitXmlName(rawName);
        const XML_Index at = XML_GetCurrentByteIndex(s->parser);
        const int length = XML_GetCurrentByteCount(s->parser);
        const bool holder = IsGraphicHolder(name);
        if (holder) s->holders.push_back(s->open.size());
        s->open.push_back({at, length, Action::kKeep, holder, s->declarationPending});
        s->declarationPending = false;
        // The element was still pushed above so that End's pops stay paired. Inside an element
        // already marked for removal nothing is judged, since its whole range goes.
        if (s->removing >= 0) return;
        if (!s->notes->NamesMissingNotes(name) && !NamesMissingRelationship(attributes, *s->keptIds)) return;
        const std::size_t self = s->open.size() - 1;
        // A hyperlink's start tag holding namespace declarations cannot go alone:
        // its content may use them.
        if (IsMain(name) && name.local == "hyperlink" && self > 0 && !s->open[self].declaresNamespaces) {
            s->open[self].action = Action::kUnwrap;
            // The start tag is cut now and the end tag in End. For an empty-element hyperlink End
            // reports no bytes, and this cut already covers the whole tag.
            s->Cut(static_cast<ULONGLONG>(at), static_cast<ULONGLONG>(at) + length);
            return;
        }
        // A dangling drawing link, or a reference outside any drawing, picture or object, takes
        // only its own element. Any other takes the innermost open holder, found through holders.
        const std::size_t target = IsDrawingLink(name) || s->holders.empty() ? self : s->holders.back();
        // Index 0 is the root: removing it would empty the part, so the part is given up and the
        // parse stopped.
        if (target == 0) {
            s->unmendable = true;
            XML_StopParser(s->parser, XML_FALSE);
            return;
        }
        s->open[target].action = Action::kRemove;
        s->removing = static_cast<std::ptrdiff_t>(target);
    }

    static void XMLCALL End(void* userData, const XML_Char*) {
        auto* s = static_cast<Scan*>(userData);
        const XML_Index at = XML_GetCurrentByteIndex(s->parser);
        // The end of an empty-element tag is reported with no bytes of its own.
        const int length = XML_GetCurrentByteCount(s->parser);
        const Open element = s->open.back();
        s->open.pop_back();
        if (element.holder) s->holders.pop_back();
        if (element.action == Action::kRemove) {
            // Example: an empty element <a:x/> at offset 40 has a 6-byte start tag and ends with
            // length 0, so the cut is 40..46. Any other element is cut up to at + length, past its
            // end tag.
            const XML_Index end = length == 0 ? element.start + element.startLength : at + length;
            s->Cut(static_cast<ULONGLONG>(element.start), static_cast<ULONGLONG>(end));
            s->removing = -1;
        } else if (element.action == Action::kUnwrap && length > 0) {
            s->Cut(static_cast<ULONGLONG>(at), static_cast<ULONGLONG>(at) + length);
        }
    }

    static void XMLCALL NamespaceDeclaration(void* userData, const XML_Char*, const XML_Char*) {
        static_cast<Scan*>(userData)->declarationPending = true;
    }

    static void XMLCALL Doctype(void* userData, const XML_Char*, const XML_Char*, const XML_Char*, int) {
        XML_StopParser(static_cast<Scan*>(userData)->parser, XML_FALSE);
    }
};

}  // namespace

bool FindDanglingReferenceCuts(const CString& path, const std::set<std::string>& keptIds,
                               const DanglingReferences& notes, std::vector<ByteRange>& cuts) {
    cuts.clear();
    const XmlParser parser = MakeNamespaceParser();
    if (!parser) return false;
    Scan scan;
    scan.parser = parser.get();
    scan.keptIds = &keptIds;
    scan.notes = &notes;
    scan.cuts = &cuts;
    XML_SetUserData(parser.get(), &scan);
    XML_SetElementHandler(parser.get(), Scan::Start, Scan::End);
    XML_SetStartNamespaceDeclHandler(parser.get(), Scan::NamespaceDeclaration);
    XML_SetStartDoctypeDeclHandler(parser.get(), Scan::Doctype);
    if (!ParseXmlFile(path, parser.get(), [] { return AdvancedStopRequested(AdvancedStep::kMending); })) {
        cuts.clear();
        return false;
    }
    return !scan.unmendable;
}

bool WriteWithoutRanges(const CString& source, const CString& target, const std::vector<ByteRange>& cuts) {
    // The copy goes to a suffixed file beside the target, so target may be source itself, and
    // source stays whole until the copy is complete.
    const CString mending = target + kMendingSuffix;
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[kChunk]);
    if (!buffer) return false;
    CFile in;
    if (!in.Open(source, CFile::modeRead)) return false;
    const ULONGLONG length = in.GetLength();
    ULONGLONG from = 0;
    // The cuts must be in order, non-overlapping (touching is allowed) and inside the file, or
    // nothing is written.
    for (const ByteRange& cut : cuts) {
        if (cut.begin < from || cut.end < cut.begin || cut.end > length) return false;
        from = cut.end;
    }
    DeleteFileW(mending);
    CFile file;
    if (!file.Open(mending, CFile::modeCreate | CFile::modeReadWrite)) return false;
    // One pass over the part, whatever the number of cuts: a part may lose
    // hundreds of thousands of small elements.
    bool written = true;
    {
        BufferedFileOutput out(file, kChunk);
        auto cut = cuts.begin();
        for (ULONGLONG at = 0; written && at < length;) {
            if (AdvancedStopRequested(AdvancedStep::kMending)) {
                written = false;
                break;
            }
            const UINT want = length - at < kChunk ? static_cast<UINT>(length - at) : kChunk;
            if (in.Read(buffer.get(), want) != want) {
                written = false;
                break;
            }
            const ULONGLONG chunkEnd = at + want;
            // Within a chunk, at alternates between kept spans and cuts. Example: with a cut
            // 100..70000, the first chunk writes bytes 0..100 and jumps to 65536. The next chunk
            // writes an empty span, jumps to 70000 and keeps the rest.
            while (at < chunkEnd) {
                while (cut != cuts.end() && cut->end <= at) ++cut;
                const ULONGLONG keepEnd = cut == cuts.end() ? chunkEnd : std::min(chunkEnd, std::max(at, cut->begin));
                out.Bytes(std::string_view(buffer.get() + (at - (chunkEnd - want)), keepEnd - at));
                at = keepEnd;
                // A cut running past the chunk stops at chunkEnd, so at always ends at chunkEnd,
                // in step with the file position for the next read.
                if (cut != cuts.end() && at >= cut->begin) at = std::min(chunkEnd, cut->end);
            }
        }
        written = out.Flush() && written;
    }
    file.Close();
    in.Close();
    if (written) {
        DeleteFileW(target);
        // MoveFileW without flags does not replace an existing file, so the target is deleted
        // first.
        written = MoveFileW(mending, target);
    }
    if (!written) DeleteFileW(mending);
    return written;
}
