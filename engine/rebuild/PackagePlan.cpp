/*
 * Decides which parts make up a rebuilt package and then turns the template folder into that
 * package. Make lists the template's files as candidates, replaces them with sound parts from the
 * damaged folder, and walks relationships breadth-first from the package root to fix m_final and
 * the kept relationships. It then drops or trims parts that name missing targets, walking again
 * after each drop, and finally completes the content types. Apply moves and writes files according
 * to that state. Every stage shares m_candidates, m_final and m_relationships, and once the
 * m_stopped flag is set, the stages that follow do nothing and Apply fails.
 */
#include "engine/rebuild/PackagePlan.h"

#include <deque>

#include "engine/XmlCheck.h"
#include "engine/rebuild/AdvancedStop.h"
#include "engine/rebuild/DanglingReferences.h"
#include "engine/rebuild/PartReplacement.h"
#include "engine/scan/DocumentPart.h"
#include "platform/core/FileSystem.h"
#include "platform/core/TextConversion.h"

namespace {
const std::string kContentTypesPart = "[Content_Types].xml";
constexpr std::string_view kOfficeDocumentType =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument";

// The parts of the damaged package that are preferred to the template's: files,
// and folders whose files are taken one by one.
const char* const kRecoverableParts[] = {
    "[Content_Types].xml", "_rels",         "docProps",        "word/settings.xml", "word/styles.xml",
    "word/_rels",          "word/media",    "word/fontTable.xml", "word/theme",     "word/numbering.xml",
    "word/webSettings.xml"};

// Every file below folder, as "/"-separated names after prefix. Links are passed
// over: a package part is never a link, and following one could leave the folder.
void ListFiles(const CString& folder, const std::string& prefix, std::vector<std::string>& out) {
    // folder must end in a separator, because "*" and each child's name are appended to it
    // directly; subfolders are entered with a separator added, so their names come out as
    // "word/media/image1.png".
    CFileFind finder;
    BOOL more = finder.FindFile(folder + L"*");
    while (more) {
        more = finder.FindNextFile();
        if (finder.IsDots() || finder.IsSymbolicLink()) continue;
        const std::string name = prefix + ToUtf8(std::wstring(finder.GetFileName()));
        if (finder.IsDirectory())
            ListFiles(folder + finder.GetFileName() + kPathSeparator, name + "/", out);
        else
            out.push_back(name);
    }
    finder.Close();
}

bool IsPlainFile(const CString& path) { return PathFileExistsW(path) && !PathIsDirectoryW(path); }

// ASCII-only lowering, so that part names compare the way the content types part compares them;
// bytes of non-ASCII UTF-8 letters are left as they are.
std::string LowerAscii(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

// compare clamps the length to what text holds, so a text shorter than head compares unequal,
// never out of range.
bool StartsWith(const std::string& text, const std::string& head) { return text.compare(0, head.size(), head) == 0; }
}  // namespace

// Part names are appended with no separator added, so both folders are expected to end in one.
CString PackagePlan::PathOf(const std::string& part) const { return m_template + FromUtf8(part); }

CString PackagePlan::SourcePath(const std::string& part, Origin origin) const {
    return (origin == Origin::kDamaged ? m_damaged : m_template) + FromUtf8(part);
}

// Non-XML parts such as images count as sound without being read. Results are cached by UTF-8
// path, so a part checked while preferring folders is not parsed again when a relationship reaches
// it.
bool PackagePlan::IsSound(const CString& path) {
    const std::wstring name(path);
    if (!IsXmlPartName(name)) return true;
    const std::string key = ToUtf8(name);
    auto it = m_soundness.find(key);
    if (it != m_soundness.end()) return it->second;
    // A large part is read in many pieces: Stop is asked before each.
    const bool sound = IsWellFormedXmlFile(path, [this] { return Stopped(AdvancedStep::kPlan); });
    m_soundness.emplace(key, sound);
    return sound;
}

// Each stage runs only while no Stop has been seen: a stopped plan leaves m_final incomplete, and
// Apply refuses to use it.
void PackagePlan::Make(const CString& damagedFolder, const CString& templateFolder) {
    m_damaged = damagedFolder;
    m_template = templateFolder;
    m_templateFiles.clear();
    m_missingFolders.clear();
    m_stopped = false;
    ListFiles(m_template, "", m_templateFiles);
    // Every template file starts as a template-origin candidate with no kind; a kind is set only
    // when a relationship reaches the part.
    for (const std::string& file : m_templateFiles) m_candidates[file] = Part{};
    PreferRecoverableParts();
    if (!m_stopped) FollowRelationships();
    if (!m_stopped) MendCarriedReferences();
    if (!m_stopped) CompleteContentTypes();
}

// Sticky: after the first request is seen, no further question is asked and every later call
// returns true.
bool PackagePlan::Stopped(AdvancedStep step) {
    if (!m_stopped && AdvancedStopRequested(step)) m_stopped = true;
    return m_stopped;
}

// Failed reads are cached too, so a malformed relationships part is parsed once however often the
// package is walked; callers discard the relationships of a part that is not well-formed.
bool PackagePlan::ReadRelationshipsOnce(const CString& path, std::vector<PackageRelationship>& relationships) {
    auto [read, added] = m_readRelationships.try_emplace(ToUtf8(std::wstring(path)));
    if (added) read->second.wellFormed = ReadRelationships(path, read->second.relationships);
    relationships = read->second.relationships;
    return read->second.wellFormed;
}

// The document part is never taken from the damaged package, because the rebuilt document stands
// in its place; every other sound part of the listed names replaces the template's.
void PackagePlan::PreferRecoverableParts() {
    for (const char* name : kRecoverableParts) {
        const std::string part = name;
        const CString source = m_damaged + FromUtf8(part);
        if (PathIsDirectoryW(source)) {
            std::vector<std::string> files;
            ListFiles(source + kPathSeparator, part + "/", files);
            std::vector<std::string> sound;
            for (const std::string& file : files) {
                if (Stopped(AdvancedStep::kPlan)) return;
                if (file != kDocumentPartName && IsSound(m_damaged + FromUtf8(file))) sound.push_back(file);
            }
            // A folder that came through whole replaces the template's; otherwise each
            // sound file replaces its namesake and the template keeps the rest.
            if (sound.size() == files.size()) {
                // With every damaged file sound, template-only files in that folder go too: a
                // damaged word/theme holding only theme2.xml removes the template's theme1.xml.
                for (auto it = m_candidates.begin(); it != m_candidates.end();) {
                    it = StartsWith(it->first, part + "/") ? m_candidates.erase(it) : std::next(it);
                }
            }
            for (const std::string& file : sound) m_candidates[file] = Part{Origin::kDamaged, {}};
        } else if (IsPlainFile(source) && IsSound(source)) {
            m_candidates[part] = Part{Origin::kDamaged, {}};
        }
    }
}

bool PackagePlan::TakeFromDamaged(const std::string& part) {
    // Parts dropped as unmendable are refused here, so a later walk of the package cannot bring
    // them back from the damaged folder.
    if (part == kDocumentPartName || part == kContentTypesPart || m_unmendable.count(part)) return false;
    // Every part asks for its relationships part, which is seldom there: a folder
    // found missing once ("word/media/_rels") is not asked again for each part.
    const std::size_t slash = part.rfind('/');
    if (slash != std::string::npos) {
        const std::string folder = part.substr(0, slash);
        if (m_missingFolders.count(folder)) return false;
        // For example, "word/media/_rels/image1.png.rels" checks the folder "word/media/_rels"
        // once; every later part in that folder is refused without asking the file system.
        if (!PathFileExistsW(m_damaged + FromUtf8(folder))) {
            m_missingFolders.insert(folder);
            return false;
        }
    }
    const CString source = m_damaged + FromUtf8(part);
    if (!IsPlainFile(source) || !IsSound(source)) return false;
    m_candidates[part] = Part{Origin::kDamaged, {}};
    return true;
}

void PackagePlan::FollowRelationships() {
    m_final.clear();
    m_relationships.clear();
    m_rewrittenRelationships.clear();
    // The empty name stands for the package itself; it is queued first so the package's
    // relationships are read before any part's.
    std::deque<std::string> queue{""};
    std::unordered_set<std::string> reached{""};
    while (!queue.empty()) {
        if (Stopped(AdvancedStep::kPlan)) return;
        const std::string source = queue.front();
        queue.pop_front();
        const std::string relsPart = RelationshipsPartOf(source);
        auto relsCandidate = m_candidates.find(relsPart);
        if (relsCandidate == m_candidates.end() && TakeFromDamaged(relsPart)) relsCandidate = m_candidates.find(relsPart);
        const bool hasRelationships = relsCandidate != m_candidates.end();
        // A part without a relationships part has nothing to follow, but the package goes on even
        // without one so that it can still gain its relationship to the document.
        if (!hasRelationships && !source.empty()) continue;
        std::vector<PackageRelationship> all;
        // Without a relationships part of its own the package's is written anew.
        bool changed = !hasRelationships;
        // A malformed relationships part loses all its relationships and is written anew from what
        // is added below.
        if (hasRelationships && !ReadRelationshipsOnce(SourcePath(relsPart, relsCandidate->second.origin), all)) {
            all.clear();
            changed = true;
        }
        if (DropRepeatedIds(all)) changed = true;
        std::vector<PackageRelationship>& kept = m_relationships[source];
        for (PackageRelationship& r : all) {
            // External targets are not parts of the package, so they are kept without being looked
            // up.
            if (r.IsExternal()) {
                kept.push_back(std::move(r));
                continue;
            }
            const std::string target = ResolveTarget(source, r.target);
            // Targets that resolve to nothing, to the content types part or into any _rels folder
            // are dropped instead of being followed.
            const bool present = !target.empty() && target != kContentTypesPart && target.find("_rels/") == std::string::npos &&
                                 (m_candidates.count(target) || TakeFromDamaged(target));
            if (!present) {
                changed = true;  // a relationship to nothing would make the package unreadable
                continue;
            }
            // Only the first relationship to reach a part sets its kind and queues it, so cycles
            // and shared targets are walked once.
            if (reached.insert(target).second) {
                m_candidates[target].kind = std::string(r.Kind());
                queue.push_back(target);
            }
            kept.push_back(std::move(r));
        }
        if (source.empty() && !reached.count(std::string(kDocumentPartName))) {
            // The package must lead to the rebuilt document whatever its relationships said.
            kept.push_back({UnusedRelationshipId(kept, "rIdDocument"), std::string(kOfficeDocumentType),
                            std::string(kDocumentPartName), {}});
            reached.emplace(kDocumentPartName);
            m_candidates[std::string(kDocumentPartName)].kind = "officeDocument";
            queue.emplace_back(kDocumentPartName);
            changed = true;
        }
        // The package's relationships part joins m_final even when it was missing, since changed
        // is then true and it is written anew.
        m_final.insert(relsPart);
        if (changed) m_rewrittenRelationships[relsPart] = source;
    }
    for (const std::string& part : reached) {
        if (!part.empty()) m_final.insert(part);
    }
    m_final.insert(kContentTypesPart);
}

void PackagePlan::CompleteContentTypes() {
    m_contentTypesChanged = false;
    auto found = m_candidates.find(kContentTypesPart);
    // A missing or malformed content types part is replaced by an empty one with only an "xml"
    // default, and the loop below adds whatever else each part needs.
    if (found == m_candidates.end() || !m_contentTypes.Read(SourcePath(kContentTypesPart, found->second.origin))) {
        m_contentTypes = PackageContentTypes{};
        m_contentTypes.defaults.push_back({"xml", "application/xml"});
        m_contentTypesChanged = true;
    }
    // The parts that overrides name, resolved once (override names are absolute
    // and may be written as URIs); part names compare without regard to ASCII case.
    std::unordered_set<std::string> overridden;
    for (const auto& o : m_contentTypes.overrides) overridden.insert(LowerAscii(ResolveTarget("", o.partName)));
    for (const std::string& part : m_final) {
        if (part == kContentTypesPart) continue;
        if (overridden.count(LowerAscii(part))) continue;
        const bool isRelationships = part.find("_rels/") != std::string::npos;
        const auto candidate = m_candidates.find(part);
        // The document is always typed as the main document; relationships parts and parts without
        // a candidate get an empty kind and fall back on their extension.
        const std::string kind = part == kDocumentPartName     ? std::string("officeDocument")
                                 : candidate != m_candidates.end() ? candidate->second.kind
                                                                   : std::string();
        const PackageContentTypes::Default* byExtension = m_contentTypes.FindDefault(part);
        // A part of a known role needs its own type: a default for "xml" would make
        // the main document, a header or the footnotes plain XML files.
        const std::string_view roleType = isRelationships ? std::string_view() : ContentTypeOfKind(kind);
        // For example, "word/media/image1.png" with a "png" default is left alone, while
        // "word/header1.xml" under an "xml" default of "application/xml" gets an override with the
        // header type.
        if (byExtension && (roleType.empty() || byExtension->contentType == roleType)) continue;
        if (isRelationships) {
            // One "rels" default serves every relationships part: FindDefault indexes defaults
            // added since its last call, so the next relationships part finds this one.
            m_contentTypes.defaults.push_back({"rels", std::string(kRelationshipsContentType)});
        } else {
            m_contentTypes.overrides.push_back({"/" + part, ContentTypeFor(kind, part)});
            overridden.insert(LowerAscii(part));
        }
        m_contentTypesChanged = true;
    }
    // Overrides for parts the package does not hold go too.
    std::unordered_set<std::string> present;
    // Overrides are compared by resolved, lower-cased name, so "/Word/Styles.xml" counts as
    // present when "word/styles.xml" is in the package.
    for (const std::string& part : m_final) present.insert(LowerAscii(part));
    std::vector<PackageContentTypes::Override> kept;
    for (auto& o : m_contentTypes.overrides) {
        if (present.count(LowerAscii(ResolveTarget("", o.partName))))
            kept.push_back(std::move(o));
        else
            m_contentTypesChanged = true;
    }
    m_contentTypes.overrides.swap(kept);
}

const std::vector<PackageRelationship>& PackagePlan::DocumentRelationships() const {
    // Empty when the document has no relationships entry, for instance when the walk was stopped
    // before reaching it.
    static const std::vector<PackageRelationship> kNone;
    auto it = m_relationships.find(std::string(kDocumentPartName));
    return it == m_relationships.end() ? kNone : it->second;
}

void PackagePlan::CreateFoldersOf(const std::string& part, std::unordered_set<std::string>& made) const {
    // Creates each prefix up to a slash: "word/media/image1.png" makes "word" and then
    // "word/media"; the file name itself is never made a folder.
    for (std::size_t slash = part.find('/'); slash != std::string::npos; slash = part.find('/', slash + 1)) {
        std::string name = part.substr(0, slash);
        if (made.count(name)) continue;
        const CString folder = PathOf(name);
        if (!PathIsDirectoryW(folder)) CreateDirectoryW(folder);
        made.insert(std::move(name));
    }
}

// The order matters: template files left out are deleted first, then damaged parts are moved in,
// and relationships and content types are written last, so that a rewritten version overwrites any
// copy that was moved in from the damaged folder.
bool PackagePlan::Apply() const {
    if (m_stopped) return false;
    for (const std::string& file : m_templateFiles) {
        if (AdvancedStopRequested(AdvancedStep::kPartMoves)) return false;
        if (!m_final.count(file)) DeleteFileW(PathOf(file));
    }
    std::unordered_set<std::string> made;
    for (const std::string& part : m_final) {
        if (AdvancedStopRequested(AdvancedStep::kPartMoves)) return false;
        auto it = m_candidates.find(part);
        // Template-origin parts are already in place, and parts with cuts are written by
        // WriteMendedParts from their source instead of being moved.
        if (it == m_candidates.end() || it->second.origin != Origin::kDamaged || m_referenceCuts.count(part)) continue;
        CreateFoldersOf(part, made);
        // Most parts are new to the template: a plain move, which never replaces,
        // does for them with fewer questions to the file system.
        const CString source = m_damaged + FromUtf8(part), target = PathOf(part);
        // When the plain move fails, typically because the template holds a file of that name,
        // ReplacePath puts the damaged part over it.
        if (!MoveFileW(source, target)) ReplacePath(source, target);
    }
    if (!WriteMendedParts(made)) return false;
    for (const auto& [relsPart, source] : m_rewrittenRelationships) {
        if (AdvancedStopRequested(AdvancedStep::kPartMoves)) return false;
        CreateFoldersOf(relsPart, made);
        if (!WriteRelationships(PathOf(relsPart), m_relationships.at(source))) return false;
    }
    if (m_contentTypesChanged && !m_contentTypes.Write(PathOf(kContentTypesPart))) return false;
    return true;
}

bool PackagePlan::IsCarriedXmlPart(const std::string& part) const {
    return part != kDocumentPartName && part != kContentTypesPart && !part.ends_with(".rels") &&
           IsXmlPartName(FromUtf8(part)) && m_candidates.count(part);
}

// A relationship whose target was dropped as unmendable no longer counts, so the parts that name
// that target may lose those references instead of being dropped themselves.
std::vector<PackageRelationship> PackagePlan::StandingRelationships(const std::string& part) const {
    std::vector<PackageRelationship> standing;
    const auto found = m_relationships.find(part);
    if (found == m_relationships.end()) return standing;
    for (const PackageRelationship& r : found->second) {
        if (r.IsExternal() || !m_unmendable.count(ResolveTarget(part, r.target))) standing.push_back(r);
    }
    return standing;
}

const PackagePlan::MendScan& PackagePlan::ScanForMending(const std::string& part, std::set<std::string> keptIds,
                                                         const DanglingReferences& notes) {
    // The scan is cached by part; keptIds is taken by value so that it can be moved into the cache
    // without a copy.
    MendScan& scan = m_mendScans[part];
    // A part is read again only when what it may name has changed.
    if (!scan.notes || scan.keptIds != keptIds || !scan.notes->SameNotesAs(notes)) {
        scan.keptIds = std::move(keptIds);
        scan.notes = notes;
        scan.mendable =
            FindDanglingReferenceCuts(SourcePath(part, m_candidates.at(part).origin), scan.keptIds, notes, scan.cuts);
    }
    return scan;
}

// Repeats until no part turns unmendable: each round reads only the parts that named a part
// dropped in the previous round, and reads every part again only when the document's notes change.
void PackagePlan::DropUnmendableParts() {
    // Which parts name each part. A part that goes changes only what those may
    // keep, and, when the document named it, which notes every part may name:
    // only those are read again, and the package is not walked again for each
    // part that goes.
    std::unordered_map<std::string, std::vector<std::string>> namedBy;
    for (const auto& [source, relationships] : m_relationships) {
        for (const PackageRelationship& r : relationships) {
            if (!r.IsExternal()) namedBy[ResolveTarget(source, r.target)].push_back(source);
        }
    }
    const std::string document(kDocumentPartName);
    DanglingReferences notes(StandingRelationships(document));
    // The first round reads every part of the package; later rounds read only those in toRead.
    std::set<std::string> toRead = m_final;
    while (!toRead.empty()) {
        std::vector<std::string> unmendable;
        for (const std::string& part : toRead) {
            if (Stopped(AdvancedStep::kMending)) return;
            if (!IsCarriedXmlPart(part)) continue;
            if (!ScanForMending(part, RelationshipIds(StandingRelationships(part)), notes).mendable)
                unmendable.push_back(part);
        }
        toRead.clear();
        bool documentChanged = false;
        for (const std::string& part : unmendable) {
            m_unmendable.insert(part);
            m_candidates.erase(part);
            // Dropping a part changes only what its namers may keep, so only they are read again;
            // a drop named by the document may also change the notes that every part may name.
            for (const std::string& source : namedBy[part]) {
                documentChanged = documentChanged || source == document;
                toRead.insert(source);
            }
        }
        if (documentChanged) {
            DanglingReferences now(StandingRelationships(document));
            if (!now.SameNotesAs(notes)) toRead = m_final;
            notes = std::move(now);
        }
    }
}

// The first pass only decides drops, so the package is walked again when anything was dropped. The
// loop then takes each part's cuts against the relationships that the new walk kept, dropping and
// walking again until every carried part can be mended.
void PackagePlan::MendCarriedReferences() {
    m_unmendable.clear();
    m_mendScans.clear();
    DropUnmendableParts();
    if (m_stopped) return;
    if (!m_unmendable.empty()) FollowRelationships();
    // The cuts of the parts that make the package, from the reads above; a part
    // that cannot be mended after all stays out as well, and the package is
    // walked again.
    for (;;) {
        if (m_stopped) return;
        m_referenceCuts.clear();
        // Notes are taken from what the document keeps after the walk, which can differ from the
        // standing relationships used while dropping.
        const DanglingReferences notes(DocumentRelationships());
        std::vector<std::string> unmendable;
        for (const std::string& part : m_final) {
            if (Stopped(AdvancedStep::kMending)) return;
            if (!IsCarriedXmlPart(part)) continue;
            const auto relationships = m_relationships.find(part);
            std::set<std::string> keptIds;
            // A part that has no relationships of its own may keep no relationship Ids at all.
            if (relationships != m_relationships.end()) keptIds = RelationshipIds(relationships->second);
            const MendScan& scan = ScanForMending(part, std::move(keptIds), notes);
            if (!scan.mendable)
                unmendable.push_back(part);
            else if (!scan.cuts.empty())
                m_referenceCuts[part] = scan.cuts;
        }
        if (unmendable.empty()) return;
        for (const std::string& part : unmendable) {
            m_unmendable.insert(part);
            m_candidates.erase(part);
        }
        FollowRelationships();
    }
}

// Each mended part is written from its source with its cut byte ranges left out, straight into the
// template folder, so Apply never moves these parts.
bool PackagePlan::WriteMendedParts(std::unordered_set<std::string>& made) const {
    for (const auto& [part, cuts] : m_referenceCuts) {
        if (AdvancedStopRequested(AdvancedStep::kPartMoves)) return false;
        CreateFoldersOf(part, made);
        if (!WriteWithoutRanges(SourcePath(part, m_candidates.at(part).origin), PathOf(part), cuts)) return false;
    }
    return true;
}
