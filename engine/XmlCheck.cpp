#include "engine/XmlCheck.h"

#include <expat.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <random>
#include <cstring>
#include <cwctype>
#include <memory>
#include <new>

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

XmlParser MakeNamespaceParser() { return XmlParser(XML_ParserCreateNS(nullptr, kNameSeparator), &XML_ParserFree); }

bool ParseXmlFile(const CString& path, XML_Parser parser, const std::function<bool()>& stopped) {
    CFile file;
    if (!file.Open(path, CFile::modeRead)) return false;
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[kReadChunk]);
    if (!buffer) return false;
    for (;;) {
        if (stopped && stopped()) return false;
        const UINT got = file.Read(buffer.get(), kReadChunk);
        const bool last = got < kReadChunk;
        if (XML_Parse(parser, buffer.get(), static_cast<int>(got), last ? XML_TRUE : XML_FALSE) != XML_STATUS_OK)
            return false;
        if (last) return true;
    }
}

bool ReadXmlFile(const CString& path, const std::function<void(const XmlName&, XmlAttributes)>& onElement,
                 const std::function<bool()>& stopped) {
    const XmlParser parser = MakeNamespaceParser();
    if (!parser) return false;
    FileReadState state{parser.get(), &onElement};
    XML_SetUserData(parser.get(), &state);
    XML_SetStartElementHandler(parser.get(), FileElementStart);
    XML_SetStartDoctypeDeclHandler(parser.get(), FileDoctype);
    return ParseXmlFile(path, parser.get(), stopped);
}

bool IsWellFormedXmlFile(const CString& path, const std::function<bool()>& stopped) {
    return ReadXmlFile(path, nullptr, stopped);
}

bool IsXmlPartName(std::wstring_view name) {
    const std::size_t dot = name.rfind(L'.');
    if (dot == std::wstring_view::npos) return false;
    const std::wstring_view extension = name.substr(dot);
    return EqualsIgnoringCase(extension, L".xml") || EqualsIgnoringCase(extension, L".rels");
}

namespace {
// A namespace declaration longer than this is made in a reduced root with a
// stand-in namespace, so that a fragment using its prefix does not parse it
// again; the namespaces of current word processors are all shorter.
constexpr std::size_t kLongDeclaration = 128;
constexpr std::string_view kStandInScheme = "urn:x-stand-in:";

bool IsBlankByte(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Bytes that may stand in a namespace prefix: the ASCII name characters other
// than ":", and every byte of a multibyte character.
bool IsPrefixByte(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u >= 0x80 || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || c == '.' ||
           c == '-' || c == '_';
}

// What reading the opening learns: where the root start tag lies, its name,
// and the namespaces declared on it.
struct OpeningState {
    XML_Parser parser = nullptr;
    int depth = 0;
    XML_Index rootBegin = -1;
    int rootLength = 0;
    std::string rootName;
    std::unordered_map<std::string, std::string> declared;  // prefix -> namespace, on the root
    bool declaredElsewhere = false;

    static void XMLCALL Start(void* userData, const XML_Char* name, const XML_Char**) {
        auto* s = static_cast<OpeningState*>(userData);
        if (s->depth++ == 0 && s->rootBegin < 0) {
            s->rootBegin = XML_GetCurrentByteIndex(s->parser);
            s->rootLength = XML_GetCurrentByteCount(s->parser);
            s->rootName = name;
        }
    }
    static void XMLCALL End(void* userData, const XML_Char*) { --static_cast<OpeningState*>(userData)->depth; }
    // Called before the start tag that makes the declaration is reported.
    static void XMLCALL Declare(void* userData, const XML_Char* prefix, const XML_Char* uri) {
        auto* s = static_cast<OpeningState*>(userData);
        if (s->depth > 0 || !s->declared.emplace(prefix ? prefix : "", uri ? uri : "").second)
            s->declaredElsewhere = true;
    }
    static void XMLCALL Doctype(void* userData, const XML_Char*, const XML_Char*, const XML_Char*, int) {
        XML_StopParser(static_cast<OpeningState*>(userData)->parser, XML_FALSE);
    }
};

std::uint64_t RandomValue() {
    try {
        std::random_device device;
        return (static_cast<std::uint64_t>(device()) << 32) ^ device();
    } catch (...) {
        return static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    }
}

std::string RandomHex() {
    const std::uint64_t value = RandomValue();
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}
}  // namespace

struct XmlFragmentCheck::State {
    XML_Parser parser = nullptr;
    const Filter* filter = nullptr;
    std::vector<Range>* cuts = nullptr;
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

    // Set when the opening declares stand-in namespaces: the filter is shown the
    // real ones.
    const XmlFragmentCheck* check = nullptr;
    // Namespaces the fragment declares that the opening has stand-ins for: the
    // stand-ins would keep apart names that the real namespaces make equal.
    std::vector<std::string> collisions;
    bool declaresStandIn = false;

    bool InFragment(XML_Index at) const { return fragmentStart >= 0 && at >= fragmentStart && at < fragmentEnd; }

    std::string_view RealUri(std::string_view uri) const {
        const std::string_view base = check->m_standInBase;
        if (uri.substr(0, base.size()) != base) return uri;
        // Only a stand-in of the opening is taken for one; a fragment that declares
        // a namespace of that form is read again under the whole opening anyway.
        const std::string_view digits = uri.substr(base.size());
        std::size_t index = 0;
        for (char c : digits) {
            if (c < '0' || c > '9' || index > check->m_declarations.size()) return uri;
            index = index * 10 + static_cast<std::size_t>(c - '0');
        }
        if (digits.empty() || index >= check->m_declarations.size()) return uri;
        return check->m_declarations[index].uri;
    }

    bool LeaveOut(const XML_Char* name, const XML_Char** attributes) const {
        if (!check) return filter->LeaveOut(SplitName(name), attributes);
        XmlName real = SplitName(name);
        real.uri = RealUri(real.uri);
        std::size_t count = 0;
        while (attributes[count]) count += 2;
        std::vector<std::string> names;
        names.reserve(count / 2);
        std::vector<const char*> translated(attributes, attributes + count + 1);
        for (std::size_t i = 0; i < count; i += 2) {
            const XmlName attribute = SplitName(attributes[i]);
            const std::string_view uri = RealUri(attribute.uri);
            if (uri.data() == attribute.uri.data()) continue;
            names.push_back(std::string(uri) + kNameSeparator + std::string(attribute.local));
            translated[i] = names.back().c_str();
        }
        return filter->LeaveOut(real, translated.data());
    }

    static void XMLCALL Start(void* userData, const XML_Char* name, const XML_Char** attributes) {
        auto* s = static_cast<State*>(userData);
        ++s->depth;
        const XML_Index at = XML_GetCurrentByteIndex(s->parser);
        if (!s->InFragment(at)) return;
        if (s->cutDepth >= 0 || !s->filter || !s->LeaveOut(name, attributes)) return;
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

    static void XMLCALL Declare(void* userData, const XML_Char*, const XML_Char* uri) {
        auto* s = static_cast<State*>(userData);
        if (!s->check || !uri || !s->InFragment(XML_GetCurrentByteIndex(s->parser))) return;
        const std::string_view declared(uri);
        if (declared.substr(0, s->check->m_standInBase.size()) == s->check->m_standInBase)
            s->declaresStandIn = true;
        else if (s->check->m_longUris.count(declared))
            s->collisions.emplace_back(declared);
    }

    static void XMLCALL Doctype(void* userData, const XML_Char*, const XML_Char*, const XML_Char*, int) {
        XML_StopParser(static_cast<State*>(userData)->parser, XML_FALSE);
    }
};

XmlFragmentCheck::XmlFragmentCheck(std::string opening, std::string closing)
    : m_opening(std::move(opening)), m_closing(std::move(closing)) {
    m_parser = XML_ParserCreateNS(nullptr, kNameSeparator);
    m_hashSalt = static_cast<unsigned long>(RandomValue());
    if (m_parser) ReadOpening();
}

XmlFragmentCheck::~XmlFragmentCheck() {
    if (m_parser) XML_ParserFree(static_cast<XML_Parser>(m_parser));
}

void XmlFragmentCheck::ReadOpening() {
    if (m_opening.size() > static_cast<std::size_t>(INT_MAX)) return;
    // A parser of its own: the tables that thousands of declarations grow in a
    // parser stay that large, and a reset clears them whole every time.
    std::unique_ptr<XML_ParserStruct, decltype(&XML_ParserFree)> parser(XML_ParserCreateNS(nullptr, kNameSeparator),
                                                                       &XML_ParserFree);
    if (!parser) return;
    OpeningState state;
    state.parser = parser.get();
    XML_SetUserData(parser.get(), &state);
    XML_SetElementHandler(parser.get(), OpeningState::Start, OpeningState::End);
    XML_SetNamespaceDeclHandler(parser.get(), OpeningState::Declare, nullptr);
    XML_SetStartDoctypeDeclHandler(parser.get(), OpeningState::Doctype);
    m_openingWellFormed =
        XML_Parse(parser.get(), m_opening.data(), static_cast<int>(m_opening.size()), XML_FALSE) == XML_STATUS_OK &&
        state.rootBegin >= 0;
    parser.reset();
    if (!m_openingWellFormed) return;
    m_rootName = state.rootName;
    if (state.declaredElsewhere) return;
    const auto rootBegin = static_cast<std::size_t>(state.rootBegin);
    m_rootEnd = rootBegin + static_cast<std::size_t>(state.rootLength);
    if (m_rootEnd > m_opening.size() || !FindDeclarations(std::string_view(m_opening).substr(rootBegin, m_rootEnd - rootBegin)))
        return;
    if (m_declarations.size() != state.declared.size()) return;
    for (Declaration& d : m_declarations) {
        auto found = state.declared.find(std::string(d.prefix));
        if (found == state.declared.end()) return;
        d.uri = found->second;
    }
    // Stand-ins are namespaces that no declaration of the opening begins with.
    bool clash;
    do {
        m_standInBase = std::string(kStandInScheme) + RandomHex() + ":";
        clash = false;
        for (const Declaration& d : m_declarations) clash = clash || d.uri.compare(0, m_standInBase.size(), m_standInBase) == 0;
    } while (clash);
    // Every prefix of a namespace that has a long declaration shares one stand-in,
    // named by the first of them: prefixes of one namespace make equal names.
    for (const Declaration& d : m_declarations) {
        if (d.text.size() > kLongDeclaration) m_longUris.insert(d.uri);
    }
    std::unordered_map<std::string_view, std::size_t> firstOfUri;
    for (std::size_t i = 0; i < m_declarations.size(); ++i) {
        Declaration& d = m_declarations[i];
        m_byPrefix.emplace(d.prefix, i);
        if (!m_longUris.count(d.uri)) continue;
        const std::size_t named = firstOfUri.emplace(d.uri, i).first->second;
        d.standIn = d.prefix.empty() ? "xmlns=\"" : "xmlns:" + std::string(d.prefix) + "=\"";
        d.standIn += m_standInBase + std::to_string(named) + "\"";
    }
    // The opening's own element names and the default namespace are always declared.
    MarkPrefixes(std::string_view(m_opening).substr(rootBegin, m_rootNameEnd - rootBegin));
    MarkPrefixes(std::string_view(m_opening).substr(m_rootEnd));
    auto defaultNamespace = m_byPrefix.find(std::string_view());
    if (defaultNamespace != m_byPrefix.end() && !m_declarations[defaultNamespace->second].needed) {
        m_declarations[defaultNamespace->second].needed = true;
        m_needed.push_back(defaultNamespace->second);
    }
    m_always.swap(m_needed);
    m_reducible = true;
}

// The parser has accepted rootTag, so it is "<" name, attributes each after
// white space, and ">"; the attributes are read as written.
bool XmlFragmentCheck::FindDeclarations(std::string_view rootTag) {
    if (rootTag.size() < 3 || rootTag.front() != '<' || rootTag.back() != '>') return false;
    // A zero byte would mean a wide encoding, in which the bytes of a prefix are not its text.
    if (rootTag.find('\0') != std::string_view::npos) return false;
    const std::size_t base = static_cast<std::size_t>(rootTag.data() - m_opening.data());
    std::size_t i = 1;
    while (i < rootTag.size() && !IsBlankByte(rootTag[i]) && rootTag[i] != '>' && rootTag[i] != '/') ++i;
    m_rootNameEnd = base + i;
    for (;;) {
        while (i < rootTag.size() && IsBlankByte(rootTag[i])) ++i;
        if (i + 1 == rootTag.size()) return true;  // at the closing ">"
        if (i >= rootTag.size() || rootTag[i] == '/' || rootTag[i] == '>') return false;
        const std::size_t nameBegin = i;
        while (i < rootTag.size() && !IsBlankByte(rootTag[i]) && rootTag[i] != '=') ++i;
        const std::string_view name = rootTag.substr(nameBegin, i - nameBegin);
        while (i < rootTag.size() && IsBlankByte(rootTag[i])) ++i;
        if (i >= rootTag.size() || rootTag[i] != '=') return false;
        ++i;
        while (i < rootTag.size() && IsBlankByte(rootTag[i])) ++i;
        if (i >= rootTag.size() || (rootTag[i] != '"' && rootTag[i] != '\'')) return false;
        const std::size_t close = rootTag.find(rootTag[i], i + 1);
        if (close == std::string_view::npos) return false;
        i = close + 1;
        const std::string_view text = rootTag.substr(nameBegin, i - nameBegin);
        if (name == "xmlns")
            m_declarations.push_back({std::string_view(), text, {}, {}, false});
        else if (name.substr(0, 6) == "xmlns:")
            m_declarations.push_back({name.substr(6), text, {}, {}, false});
    }
}

void XmlFragmentCheck::MarkPrefixes(std::string_view text) {
    for (std::size_t colon = text.find(':'); colon != std::string_view::npos; colon = text.find(':', colon + 1)) {
        std::size_t begin = colon;
        while (begin > 0 && IsPrefixByte(text[begin - 1])) --begin;
        if (begin == colon) continue;
        auto found = m_byPrefix.find(text.substr(begin, colon - begin));
        if (found == m_byPrefix.end() || m_declarations[found->second].needed) continue;
        m_declarations[found->second].needed = true;
        m_needed.push_back(found->second);
    }
}

void XmlFragmentCheck::MarkNamePrefixes(std::string_view text) {
    auto markName = [&](std::string_view name) {
        const std::size_t colon = name.find(':');
        if (colon == std::string_view::npos || colon == 0) return;
        auto found = m_byPrefix.find(name.substr(0, colon));
        if (found == m_byPrefix.end() || m_declarations[found->second].needed) return;
        m_declarations[found->second].needed = true;
        m_needed.push_back(found->second);
    };
    auto isNameEnd = [](char c) { return IsBlankByte(c) || c == '=' || c == '>' || c == '/' || c == '<' || c == '"' || c == '\''; };
    std::size_t at = text.find('<');
    while (at != std::string_view::npos) {
        // Comments, sections of character data and processing instructions name nothing.
        std::string_view close;
        if (text.compare(at, 4, "<!--") == 0) close = "-->";
        else if (text.compare(at, 9, "<![CDATA[") == 0) close = "]]>";
        else if (text.compare(at, 2, "<?") == 0) close = "?>";
        else if (text.compare(at, 2, "<!") == 0) close = ">";
        if (!close.empty()) {
            const std::size_t end = text.find(close, at + 2);
            if (end == std::string_view::npos) return;
            at = text.find('<', end + close.size());
            continue;
        }
        // A tag: its element's name, then each attribute's name, its values passed over.
        std::size_t i = at + 1;
        if (i < text.size() && text[i] == '/') ++i;
        while (i < text.size() && text[i] != '>' && text[i] != '<') {
            if (text[i] == '"' || text[i] == '\'') {
                const std::size_t end = text.find(text[i], i + 1);
                if (end == std::string_view::npos) return;
                i = end + 1;
            } else if (isNameEnd(text[i])) {
                ++i;
            } else {
                const std::size_t begin = i;
                while (i < text.size() && !isNameEnd(text[i])) ++i;
                markName(text.substr(begin, i - begin));
            }
        }
        at = i < text.size() && text[i] == '<' ? i : text.find('<', i);
    }
}

std::string XmlFragmentCheck::ReducedOpening(const std::vector<std::size_t>& real) const {
    std::string opening(m_opening, 0, m_rootNameEnd);
    for (std::size_t index : m_needed) {
        const Declaration& d = m_declarations[index];
        opening += ' ';
        const bool standIn = !d.standIn.empty() && std::find(real.begin(), real.end(), index) == real.end();
        opening += standIn ? std::string_view(d.standIn) : d.text;
    }
    opening += '>';
    opening.append(m_opening, m_rootEnd);
    return opening;
}

bool XmlFragmentCheck::Parse(std::string_view opening, std::string_view fragment, const Filter* filter,
                             std::vector<Range>& cuts, State& state) {
    cuts.clear();
    if (opening.size() > static_cast<std::size_t>(INT_MAX)) return false;
    // The whole opening is read by a parser of its own where the reduced ones are
    // read by the shared one, which is to stay small (see ReadOpening).
    std::unique_ptr<XML_ParserStruct, decltype(&XML_ParserFree)> own(nullptr, &XML_ParserFree);
    if (m_reducible && opening.data() == m_opening.data()) {
        own.reset(XML_ParserCreateNS(nullptr, kNameSeparator));
        if (!own) return false;
    }
    auto parser = own ? own.get() : static_cast<XML_Parser>(m_parser);
    XML_ParserReset(parser, nullptr);
    // Drawn once for the whole check rather than by the parser for each of tens
    // of thousands of fragments; still unknown to whoever wrote the document.
    XML_SetHashSalt(parser, m_hashSalt);
    state.parser = parser;
    state.filter = filter;
    state.cuts = &cuts;
    XML_SetUserData(parser, &state);
    XML_SetElementHandler(parser, State::Start, State::End);
    XML_SetNamespaceDeclHandler(parser, State::Declare, nullptr);
    XML_SetStartDoctypeDeclHandler(parser, State::Doctype);
    auto feed = [&](std::string_view bytes, bool last) {
        return XML_Parse(parser, bytes.data(), static_cast<int>(bytes.size()), last ? XML_TRUE : XML_FALSE) ==
               XML_STATUS_OK;
    };
    if (!feed(opening, false)) return false;
    // Every start tag of the opening is complete, so all of them have been reported.
    state.contextDepth = state.depth;
    state.fragmentStart = static_cast<XML_Index>(opening.size());
    state.fragmentEnd = state.fragmentStart + static_cast<XML_Index>(fragment.size());
    if (!feed(fragment, false) || state.escaped) return false;
    // A fragment that leaves an element open makes the closing text mismatch.
    return feed(m_closing, true) && !state.escaped && state.cutDepth < 0;
}

bool XmlFragmentCheck::Check(std::string_view fragment, const Filter* filter, std::vector<Range>& cuts) {
    cuts.clear();
    if (!m_parser || !m_openingWellFormed || fragment.size() > static_cast<std::size_t>(INT_MAX)) return false;
    if (!m_reducible) {
        State state;
        return Parse(m_opening, fragment, filter, cuts, state);
    }
    m_needed = m_always;
    MarkNamePrefixes(fragment);
    bool standIns = false;
    for (std::size_t index : m_needed) standIns = standIns || !m_declarations[index].standIn.empty();
    std::vector<std::size_t> real;
    State first;
    first.check = standIns ? this : nullptr;
    bool wellFormed = Parse(ReducedOpening(real), fragment, filter, cuts, first);
    if (standIns && (first.declaresStandIn || !first.collisions.empty())) {
        // A stand-in only keeps names apart, so the first reading went at least as
        // far as a reading of the real namespaces, and saw every namespace that
        // makes a difference before that point. Declaring those as they are
        // gives the result of the whole opening.
        std::unordered_set<std::string_view> collided(first.collisions.begin(), first.collisions.end());
        for (std::size_t index : m_needed) {
            if (collided.count(m_declarations[index].uri)) real.push_back(index);
        }
        State second;
        second.check = this;
        bool exact = !first.declaresStandIn;
        if (exact) {
            wellFormed = Parse(ReducedOpening(real), fragment, filter, cuts, second);
            for (const std::string& uri : second.collisions) exact = exact && collided.count(uri);
            exact = exact && !second.declaresStandIn;
        }
        if (!exact) {
            State whole;
            wellFormed = Parse(m_opening, fragment, filter, cuts, whole);
        }
    }
    for (std::size_t index : m_needed) m_declarations[index].needed = false;
    for (std::size_t index : m_always) m_declarations[index].needed = true;
    return wellFormed;
}
