#include "engine/XmlCheck.h"

#include <expat.h>

#include <climits>
#include <cstring>
#include <cwctype>
#include <new>
#include <memory>

#include "platform/core/File.h"

namespace {
// Between a namespace and a local name in the names that the parser reports; a
// blank can stand in neither.
constexpr char kNameSeparator = kXmlNameSeparator;
constexpr std::size_t kReadChunk = 64 << 10;

XmlName SplitName(const char* name) {
    std::string_view whole(name);
    const std::size_t blank = whole.find(kNameSeparator);
    if (blank == std::string_view::npos) return {{}, whole};
    return {whole.substr(0, blank), whole.substr(blank + 1)};
}

struct FileReadState {
    XML_Parser parser;
    const std::function<void(const XmlName&, XmlAttributes)>* onElement;
};

void XMLCALL FileElementStart(void* userData, const XML_Char* name, const XML_Char** attributes) {
    auto* state = static_cast<FileReadState*>(userData);
    if (*state->onElement) (*state->onElement)(SplitName(name), attributes);
}

// A document type declaration ends the parse as an error.
void XMLCALL FileDoctype(void* userData, const XML_Char*, const XML_Char*, const XML_Char*, int) {
    XML_StopParser(static_cast<FileReadState*>(userData)->parser, XML_FALSE);
}

bool EqualsIgnoringCase(std::wstring_view a, std::wstring_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::towlower(a[i]) != std::towlower(b[i])) return false;
    }
    return true;
}
}  // namespace

XmlName SplitXmlName(const char* name) { return SplitName(name); }

const char* FindXmlAttribute(XmlAttributes attributes, std::string_view uri, std::string_view local) {
    for (XmlAttributes a = attributes; a && a[0]; a += 2) {
        const XmlName name = SplitName(a[0]);
        if (name.uri == uri && name.local == local) return a[1];
    }
    return nullptr;
}

bool ReadXmlFile(const CString& path, const std::function<void(const XmlName&, XmlAttributes)>& onElement) {
    CFile file;
    if (!file.Open(path, CFile::modeRead)) return false;
    std::unique_ptr<XML_ParserStruct, decltype(&XML_ParserFree)> parser(XML_ParserCreateNS(nullptr, kNameSeparator),
                                                                       &XML_ParserFree);
    if (!parser) return false;
    FileReadState state{parser.get(), &onElement};
    XML_SetUserData(parser.get(), &state);
    XML_SetStartElementHandler(parser.get(), FileElementStart);
    XML_SetStartDoctypeDeclHandler(parser.get(), FileDoctype);
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[kReadChunk]);
    if (!buffer) return false;
    for (;;) {
        const UINT got = file.Read(buffer.get(), kReadChunk);
        const bool last = got < kReadChunk;
        if (XML_Parse(parser.get(), buffer.get(), static_cast<int>(got), last ? XML_TRUE : XML_FALSE) != XML_STATUS_OK)
            return false;
        if (last) return true;
    }
}

bool IsWellFormedXmlFile(const CString& path) { return ReadXmlFile(path, nullptr); }

bool IsXmlPartName(std::wstring_view name) {
    const std::size_t dot = name.rfind(L'.');
    if (dot == std::wstring_view::npos) return false;
    const std::wstring_view extension = name.substr(dot);
    return EqualsIgnoringCase(extension, L".xml") || EqualsIgnoringCase(extension, L".rels");
}

struct XmlFragmentCheck::State {
    XML_Parser parser = nullptr;
    const Filter* filter = nullptr;
    std::vector<Range>* cuts = nullptr;
    std::string* rootName = nullptr;
    // Where the fragment lies in the stream. The parser may report the events of
    // the fragment's last bytes only while the closing text is fed, so events are
    // placed by their position, not by what is being fed.
    XML_Index fragmentStart = -1, fragmentEnd = -1;
    int depth = 0;
    int contextDepth = 0;  // elements the opening leaves open
    int cutDepth = -1;     // the depth of the element being left out, -1 for none
    std::size_t cutBegin = 0;
    std::size_t cutStartLength = 0;
    bool escaped = false;  // the fragment closed an element of the opening

    bool InFragment(XML_Index at) const { return fragmentStart >= 0 && at >= fragmentStart && at < fragmentEnd; }

    static void XMLCALL Start(void* userData, const XML_Char* name, const XML_Char** attributes) {
        auto* s = static_cast<State*>(userData);
        ++s->depth;
        const XML_Index at = XML_GetCurrentByteIndex(s->parser);
        if (!s->InFragment(at)) {
            if (s->depth == 1) s->rootName->assign(name);
            return;
        }
        if (s->cutDepth >= 0 || !s->filter || !s->filter->LeaveOut(SplitName(name), attributes)) return;
        s->cutDepth = s->depth;
        s->cutBegin = static_cast<std::size_t>(at - s->fragmentStart);
        s->cutStartLength = static_cast<std::size_t>(XML_GetCurrentByteCount(s->parser));
    }

    static void XMLCALL End(void* userData, const XML_Char*) {
        auto* s = static_cast<State*>(userData);
        const XML_Index at = XML_GetCurrentByteIndex(s->parser);
        if (s->InFragment(at) && s->depth <= s->contextDepth) s->escaped = true;
        if (s->cutDepth == s->depth) {
            // The end of an empty-element tag is reported with no bytes of its own.
            const int count = XML_GetCurrentByteCount(s->parser);
            const std::size_t end = count == 0 ? s->cutBegin + s->cutStartLength
                                               : static_cast<std::size_t>(at - s->fragmentStart) + count;
            s->cuts->push_back({s->cutBegin, end});
            s->cutDepth = -1;
        }
        --s->depth;
    }

    static void XMLCALL Doctype(void* userData, const XML_Char*, const XML_Char*, const XML_Char*, int) {
        XML_StopParser(static_cast<State*>(userData)->parser, XML_FALSE);
    }
};

XmlFragmentCheck::XmlFragmentCheck(std::string opening, std::string closing)
    : m_opening(std::move(opening)), m_closing(std::move(closing)) {
    m_parser = XML_ParserCreateNS(nullptr, kNameSeparator);
}

XmlFragmentCheck::~XmlFragmentCheck() {
    if (m_parser) XML_ParserFree(static_cast<XML_Parser>(m_parser));
}

bool XmlFragmentCheck::Check(std::string_view fragment, const Filter* filter, std::vector<Range>& cuts) {
    cuts.clear();
    auto parser = static_cast<XML_Parser>(m_parser);
    if (!parser || fragment.size() > static_cast<std::size_t>(INT_MAX)) return false;
    XML_ParserReset(parser, nullptr);
    State state;
    state.parser = parser;
    state.filter = filter;
    state.cuts = &cuts;
    state.rootName = &m_rootName;
    XML_SetUserData(parser, &state);
    XML_SetElementHandler(parser, State::Start, State::End);
    XML_SetStartDoctypeDeclHandler(parser, State::Doctype);
    auto feed = [&](std::string_view bytes, bool last) {
        return XML_Parse(parser, bytes.data(), static_cast<int>(bytes.size()), last ? XML_TRUE : XML_FALSE) ==
               XML_STATUS_OK;
    };
    if (!feed(m_opening, false)) return false;
    // Every start tag of the opening is complete, so all of them have been reported.
    state.contextDepth = state.depth;
    state.fragmentStart = static_cast<XML_Index>(m_opening.size());
    state.fragmentEnd = state.fragmentStart + static_cast<XML_Index>(fragment.size());
    if (!feed(fragment, false) || state.escaped) return false;
    // A fragment that leaves an element open makes the closing text mismatch.
    return feed(m_closing, true) && !state.escaped && state.cutDepth < 0;
}
