#include "dllreader/NetMetadata.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "common/Guid.h"
#include "common/Text.h"
#include "dllreader/PeImage.h"

namespace vantrel {

namespace {

// The metadata tables, numbered as in their stream.
enum Table : std::uint8_t {
    Module = 0x00,
    TypeRef,
    TypeDef,
    FieldPtr,
    Field,
    MethodPtr,
    MethodDef,
    ParamPtr,
    Param,
    InterfaceImpl,
    MemberRef,
    Constant,
    CustomAttribute,
    FieldMarshal,
    DeclSecurity,
    ClassLayout,
    FieldLayout = 0x10,
    StandAloneSig,
    EventMap,
    EventPtr,
    Event,
    PropertyMap,
    PropertyPtr,
    Property,
    MethodSemantics,
    MethodImpl,
    ModuleRef,
    TypeSpec,
    ImplMap,
    FieldRva,
    EncLog,
    EncMap,
    Assembly = 0x20,
    AssemblyProcessor,
    AssemblyOs,
    AssemblyRef,
    AssemblyRefProcessor,
    AssemblyRefOs,
    File,
    ExportedType,
    ManifestResource,
    NestedClass,
    GenericParam,
    MethodSpec,
    GenericParamConstraint,
    kKnownTables  // tables past these are never read, and nothing known points into them
};

// Coded indexes: a tag in the low bits says which table the rest indexes.
enum Coded : std::uint8_t {
    TypeDefOrRef,
    HasConstant,
    HasCustomAttribute,
    HasFieldMarshal,
    HasDeclSecurity,
    MemberRefParent,
    HasSemantics,
    MethodDefOrRef,
    MemberForwarded,
    Implementation,
    CustomAttributeType,
    ResolutionScope,
    TypeOrMethodDef,
    kCodedKinds
};

constexpr std::uint8_t kUnused = 0xFF;  // a tag that names no table

struct CodedKind {
    std::uint8_t tagBits;
    std::uint8_t count;
    std::array<std::uint8_t, 22> tables;
};

const CodedKind kCodedKinds_[kCodedKinds] = {
    {2, 3, {TypeDef, TypeRef, TypeSpec}},
    {2, 3, {Field, Param, Property}},
    {5, 22, {MethodDef,        Field,        TypeRef,
             TypeDef,          Param,        InterfaceImpl,
             MemberRef,        Module,       DeclSecurity,
             Property,         Event,        StandAloneSig,
             ModuleRef,        TypeSpec,     Assembly,
             AssemblyRef,      File,         ExportedType,
             ManifestResource, GenericParam, GenericParamConstraint,
             MethodSpec}},
    {1, 2, {Field, Param}},
    {2, 3, {TypeDef, MethodDef, Assembly}},
    {3, 5, {TypeDef, TypeRef, ModuleRef, MethodDef, TypeSpec}},
    {1, 2, {Event, Property}},
    {1, 2, {MethodDef, MemberRef}},
    {1, 2, {Field, MethodDef}},
    {2, 3, {File, AssemblyRef, ExportedType}},
    {3, 5, {kUnused, kUnused, MethodDef, MemberRef, kUnused}},
    {2, 4, {Module, ModuleRef, AssemblyRef, TypeRef}},
    {1, 2, {TypeDef, MethodDef}},
};

// Column kinds: below 0x40 a plain index into that table; 0xC0 + kind a coded
// index; the rest fixed numbers and heap indexes.
constexpr std::uint8_t kEnd = 0xFF, kU16 = 0xF0, kU32 = 0xF1, kString = 0xF2, kGuid = 0xF3,
                       kBlob = 0xF4, kCodedBase = 0xC0;
constexpr std::uint8_t coded(Coded kind) { return static_cast<std::uint8_t>(kCodedBase + kind); }
constexpr std::size_t kMaxColumns = 9;
using Schema = std::array<std::uint8_t, kMaxColumns + 1>;

// Every table's columns (ECMA-335 II.22), in table order.
const Schema kSchemas[kKnownTables] = {
    /* Module */ {kU16, kString, kGuid, kGuid, kGuid, kEnd},
    /* TypeRef */ {coded(ResolutionScope), kString, kString, kEnd},
    /* TypeDef */ {kU32, kString, kString, coded(TypeDefOrRef), Field, MethodDef, kEnd},
    /* FieldPtr */ {Field, kEnd},
    /* Field */ {kU16, kString, kBlob, kEnd},
    /* MethodPtr */ {MethodDef, kEnd},
    /* MethodDef */ {kU32, kU16, kU16, kString, kBlob, Param, kEnd},
    /* ParamPtr */ {Param, kEnd},
    /* Param */ {kU16, kU16, kString, kEnd},
    /* InterfaceImpl */ {TypeDef, coded(TypeDefOrRef), kEnd},
    /* MemberRef */ {coded(MemberRefParent), kString, kBlob, kEnd},
    /* Constant */ {kU16, coded(HasConstant), kBlob, kEnd},
    /* CustomAttribute */ {coded(HasCustomAttribute), coded(CustomAttributeType), kBlob, kEnd},
    /* FieldMarshal */ {coded(HasFieldMarshal), kBlob, kEnd},
    /* DeclSecurity */ {kU16, coded(HasDeclSecurity), kBlob, kEnd},
    /* ClassLayout */ {kU16, kU32, TypeDef, kEnd},
    /* FieldLayout */ {kU32, Field, kEnd},
    /* StandAloneSig */ {kBlob, kEnd},
    /* EventMap */ {TypeDef, Event, kEnd},
    /* EventPtr */ {Event, kEnd},
    /* Event */ {kU16, kString, coded(TypeDefOrRef), kEnd},
    /* PropertyMap */ {TypeDef, Property, kEnd},
    /* PropertyPtr */ {Property, kEnd},
    /* Property */ {kU16, kString, kBlob, kEnd},
    /* MethodSemantics */ {kU16, MethodDef, coded(HasSemantics), kEnd},
    /* MethodImpl */ {TypeDef, coded(MethodDefOrRef), coded(MethodDefOrRef), kEnd},
    /* ModuleRef */ {kString, kEnd},
    /* TypeSpec */ {kBlob, kEnd},
    /* ImplMap */ {kU16, coded(MemberForwarded), kString, ModuleRef, kEnd},
    /* FieldRva */ {kU32, Field, kEnd},
    /* EncLog */ {kU32, kU32, kEnd},
    /* EncMap */ {kU32, kEnd},
    /* Assembly */ {kU32, kU16, kU16, kU16, kU16, kU32, kBlob, kString, kString, kEnd},
    /* AssemblyProcessor */ {kU32, kEnd},
    /* AssemblyOs */ {kU32, kU32, kU32, kEnd},
    /* AssemblyRef */ {kU16, kU16, kU16, kU16, kU32, kBlob, kString, kString, kBlob, kEnd},
    /* AssemblyRefProcessor */ {kU32, AssemblyRef, kEnd},
    /* AssemblyRefOs */ {kU32, kU32, kU32, AssemblyRef, kEnd},
    /* File */ {kU32, kString, kBlob, kEnd},
    /* ExportedType */ {kU32, kU32, kString, kString, coded(Implementation), kEnd},
    /* ManifestResource */ {kU32, kU32, kString, coded(Implementation), kEnd},
    /* NestedClass */ {TypeDef, TypeDef, kEnd},
    /* GenericParam */ {kU16, kU16, coded(TypeOrMethodDef), kString, kEnd},
    /* MethodSpec */ {coded(MethodDefOrRef), kBlob, kEnd},
    /* GenericParamConstraint */ {GenericParam, coded(TypeDefOrRef), kEnd},
};

// Columns read by name.
constexpr unsigned kTypeRefName = 1, kTypeRefNamespace = 2;
constexpr unsigned kTypeDefFlags = 0, kTypeDefName = 1, kTypeDefNamespace = 2, kTypeDefExtends = 3,
                   kTypeDefMethodList = 5;
constexpr unsigned kInterfaceImplClass = 0, kInterfaceImplInterface = 1;
constexpr unsigned kMemberRefClass = 0;
constexpr unsigned kAttributeParent = 0, kAttributeType = 1, kAttributeValue = 2;
constexpr unsigned kAssemblyRefName = 6;
constexpr unsigned kNestedClassNested = 0, kNestedClassEnclosing = 1;

constexpr std::uint32_t kMetadataSignature = 0x424A5342;  // "BSJB"
constexpr std::uint32_t kClrHeaderSize = 72;
constexpr std::size_t kClrMetadataOffset = 8;
constexpr std::size_t kMaxStreamName = 32;
constexpr std::uint8_t kHeapStringsWide = 0x01, kHeapGuidWide = 0x02, kHeapBlobWide = 0x04,
                       kHeapExtraData = 0x40;
constexpr std::size_t kMaxNesting = 64;  // enclosing types followed for a name, against loops

// TypeDef flags (ECMA-335 II.23.1.15).
constexpr std::uint32_t kVisibilityMask = 0x7, kPublic = 0x1, kNestedPublic = 0x2,
                        kInterface = 0x20, kAbstract = 0x80;

struct TableLayout {
    std::string_view rows;  // exactly count * rowSize bytes
    std::uint32_t count = 0;
    std::uint32_t rowSize = 0;
    std::array<std::uint8_t, kMaxColumns> offsets{};
    std::array<std::uint8_t, kMaxColumns> widths{};
};

// A row reference decoded from a coded index: a table and a row from 1.
struct RowRef {
    std::uint8_t table = kUnused;
    std::uint32_t row = 0;
};

// The tables and heaps of one metadata root, every read bounded by them.
class Metadata {
public:
    bool load(std::string_view root);

    std::uint32_t rows(Table table) const { return tables_[table].count; }
    const TableLayout& layout(Table table) const { return tables_[table]; }
    // A cell of a row numbered from 1; false for a row or column that is not there.
    bool cell(Table table, std::uint32_t row, unsigned column, std::uint32_t& value) const;
    // A coded index cell, decoded; a tag naming no table or a row past its table fails.
    bool codedCell(Table table, std::uint32_t row, unsigned column, RowRef& ref) const;
    // A #Strings cell: the string up to its terminator; false when it has none.
    bool stringCell(Table table, std::uint32_t row, unsigned column, std::string_view& text) const;
    // A #Blob cell: the blob's bytes after their compressed length.
    bool blobCell(Table table, std::uint32_t row, unsigned column, std::string_view& blob) const;

private:
    bool loadTables(std::string_view stream);

    std::string_view strings_, blobs_;
    std::uint8_t heapSizes_ = 0;
    std::array<std::uint32_t, 64> rowCounts_{};
    std::array<TableLayout, kKnownTables> tables_{};
};

// A compressed unsigned length (ECMA-335 II.23.2) at `at`; `used` says how many bytes it took.
bool compressedLength(std::string_view bytes, std::size_t at, std::uint32_t& length,
                      std::size_t& used) {
    std::uint8_t first = 0, b1 = 0, b2 = 0, b3 = 0;
    if (!readU8(bytes, at, first)) return false;
    if ((first & 0x80) == 0) {
        length = first;
        used = 1;
    } else if ((first & 0xC0) == 0x80) {
        if (!readU8(bytes, at + 1, b1)) return false;
        length = (std::uint32_t(first & 0x3F) << 8) | b1;
        used = 2;
    } else if ((first & 0xE0) == 0xC0) {
        if (!readU8(bytes, at + 1, b1) || !readU8(bytes, at + 2, b2) || !readU8(bytes, at + 3, b3))
            return false;
        length = (std::uint32_t(first & 0x1F) << 24) | (std::uint32_t(b1) << 16) |
                 (std::uint32_t(b2) << 8) | b3;
        used = 4;
    } else {
        return false;
    }
    return true;
}

bool Metadata::load(std::string_view root) {
    std::uint32_t signature = 0, versionLength = 0;
    if (!readU32(root, 0, signature) || signature != kMetadataSignature ||
        !readU32(root, 12, versionLength))
        return false;
    const std::uint64_t flagsAt = 16 + std::uint64_t(versionLength);
    std::uint16_t streamCount = 0;
    if (flagsAt > root.size() || !readU16(root, static_cast<std::size_t>(flagsAt) + 2, streamCount))
        return false;

    std::string_view tablesStream;
    bool haveTables = false, haveStrings = false, haveBlobs = false;
    std::size_t at = static_cast<std::size_t>(flagsAt) + 4;
    for (std::uint16_t i = 0; i < streamCount; ++i) {
        std::uint32_t offset = 0, size = 0;
        if (!readU32(root, at, offset) || !readU32(root, at + 4, size)) return false;
        if (at + 8 > root.size()) return false;
        const std::string_view nameArea =
            root.substr(at + 8, std::min(kMaxStreamName, root.size() - (at + 8)));
        const std::size_t nameLength = nameArea.find('\0');
        if (nameLength == std::string_view::npos) return false;
        const std::string_view name = nameArea.substr(0, nameLength);
        at +=
            8 + ((nameLength + 4) & ~std::size_t(3));  // the name with its terminator, padded to 4

        const std::string_view bytes = boundedSlice(root, offset, size);
        if (bytes.size() != size) return false;  // a stream outside the metadata
        // The first stream of each name counts, as the runtime reads them.
        if ((name == "#~" || name == "#-") && !haveTables) {
            tablesStream = bytes;
            haveTables = true;
        } else if (name == "#Strings" && !haveStrings) {
            strings_ = bytes;
            haveStrings = true;
        } else if (name == "#Blob" && !haveBlobs) {
            blobs_ = bytes;
            haveBlobs = true;
        }
    }
    return haveTables && haveStrings && loadTables(tablesStream);
}

bool Metadata::loadTables(std::string_view stream) {
    std::uint64_t present = 0;
    if (!readU8(stream, 6, heapSizes_) || !readLittle(stream, 8, 8, present)) return false;
    std::size_t at = 24;
    for (unsigned table = 0; table < 64; ++table) {
        if (!(present >> table & 1)) continue;
        if (!readU32(stream, at, rowCounts_[table])) return false;
        at += 4;
    }
    if (heapSizes_ & kHeapExtraData) at += 4;

    const auto indexWidth = [&](std::uint8_t column) -> std::uint32_t {
        switch (column) {
        case kU16: return 2;
        case kU32: return 4;
        case kString: return (heapSizes_ & kHeapStringsWide) ? 4 : 2;
        case kGuid: return (heapSizes_ & kHeapGuidWide) ? 4 : 2;
        case kBlob: return (heapSizes_ & kHeapBlobWide) ? 4 : 2;
        default: break;
        }
        if (column >= kCodedBase) {
            const CodedKind& kind = kCodedKinds_[column - kCodedBase];
            std::uint32_t most = 0;
            for (std::uint8_t i = 0; i < kind.count; ++i)
                if (kind.tables[i] != kUnused) most = std::max(most, rowCounts_[kind.tables[i]]);
            return most < (1u << (16 - kind.tagBits)) ? 2 : 4;
        }
        return rowCounts_[column] < 0x10000 ? 2 : 4;
    };

    std::uint64_t offset = at;
    for (unsigned table = 0; table < kKnownTables; ++table) {
        TableLayout& layout = tables_[table];
        std::uint32_t rowSize = 0;
        for (std::size_t c = 0; c < kMaxColumns && kSchemas[table][c] != kEnd; ++c) {
            layout.offsets[c] = static_cast<std::uint8_t>(rowSize);
            layout.widths[c] = static_cast<std::uint8_t>(indexWidth(kSchemas[table][c]));
            rowSize += layout.widths[c];
        }
        if (!(present >> table & 1)) continue;
        const std::uint64_t bytes = std::uint64_t(rowCounts_[table]) * rowSize;
        layout.rows = boundedSlice(stream, offset, bytes);
        if (layout.rows.size() != bytes) return false;  // rows past the stream's end
        layout.count = rowCounts_[table];
        layout.rowSize = rowSize;
        offset += bytes;
    }
    return true;
}

bool Metadata::cell(Table table, std::uint32_t row, unsigned column, std::uint32_t& value) const {
    const TableLayout& layout = tables_[table];
    if (row == 0 || row > layout.count || column >= kMaxColumns || !layout.widths[column])
        return false;
    std::uint64_t wide = 0;
    if (!readLittle(layout.rows, std::size_t(row - 1) * layout.rowSize + layout.offsets[column],
                    layout.widths[column], wide))
        return false;
    value = static_cast<std::uint32_t>(wide);
    return true;
}

bool Metadata::codedCell(Table table, std::uint32_t row, unsigned column, RowRef& ref) const {
    const std::uint8_t kindNumber = kSchemas[table][column];
    std::uint32_t value = 0;
    if (kindNumber < kCodedBase || kindNumber == kEnd || kindNumber - kCodedBase >= kCodedKinds ||
        !cell(table, row, column, value))
        return false;
    const CodedKind& kind = kCodedKinds_[kindNumber - kCodedBase];
    const std::uint32_t tag = value & ((1u << kind.tagBits) - 1);
    if (tag >= kind.count || kind.tables[tag] == kUnused) return false;
    ref.table = kind.tables[tag];
    ref.row = value >> kind.tagBits;
    return ref.row >= 1 && ref.row <= rowCounts_[ref.table];
}

bool Metadata::stringCell(Table table, std::uint32_t row, unsigned column,
                          std::string_view& text) const {
    std::uint32_t index = 0;
    if (!cell(table, row, column, index) || index >= strings_.size()) return false;
    const std::size_t end = strings_.find('\0', index);
    if (end == std::string_view::npos) return false;
    text = strings_.substr(index, end - index);
    return true;
}

bool Metadata::blobCell(Table table, std::uint32_t row, unsigned column,
                        std::string_view& blob) const {
    std::uint32_t index = 0, length = 0;
    std::size_t used = 0;
    if (!cell(table, row, column, index) || !compressedLength(blobs_, index, length, used))
        return false;
    blob = boundedSlice(blobs_, std::uint64_t(index) + used, length);
    return blob.size() == length;
}

// The single string argument of a custom attribute's value blob: the prolog
// 0x0001, then a SerString. A null string (0xFF) or a damaged blob gives nothing.
std::optional<std::string> attributeString(std::string_view blob) {
    std::uint16_t prolog = 0;
    std::uint8_t first = 0;
    if (!readU16(blob, 0, prolog) || prolog != 0x0001 || !readU8(blob, 2, first) || first == 0xFF)
        return std::nullopt;
    std::uint32_t length = 0;
    std::size_t used = 0;
    if (!compressedLength(blob, 2, length, used)) return std::nullopt;
    const std::string_view text = boundedSlice(blob, 2 + used, length);
    if (text.size() != length) return std::nullopt;
    return std::string(text);
}

// A type's namespace and name, from a TypeRef or TypeDef row.
bool typeName(const Metadata& md, RowRef type, std::string_view& nameSpace,
              std::string_view& name) {
    if (type.table == TypeRef)
        return md.stringCell(TypeRef, type.row, kTypeRefNamespace, nameSpace) &&
               md.stringCell(TypeRef, type.row, kTypeRefName, name);
    if (type.table == TypeDef)
        return md.stringCell(TypeDef, type.row, kTypeDefNamespace, nameSpace) &&
               md.stringCell(TypeDef, type.row, kTypeDefName, name);
    return false;
}

bool isType(const Metadata& md, RowRef type, std::string_view nameSpace, std::string_view name) {
    std::string_view ns, n;
    return typeName(md, type, ns, n) && ns == nameSpace && n == name;
}

// The TypeDef that owns a MethodDef: the last type whose method list starts
// at or before it (the lists are in type order; a binary search keeps a
// hostile table from costing more than its logarithm).
bool methodOwner(const Metadata& md, std::uint32_t method, RowRef& owner) {
    std::uint32_t low = 1, high = md.rows(TypeDef), found = 0;
    while (low <= high) {
        const std::uint32_t middle = low + (high - low) / 2;
        std::uint32_t first = 0;
        if (!md.cell(TypeDef, middle, kTypeDefMethodList, first)) return false;
        if (first <= method) {
            found = middle;
            low = middle + 1;
        } else {
            high = middle - 1;
        }
    }
    if (!found) return false;
    owner = {TypeDef, found};
    return true;
}

// The type whose constructor a custom attribute row names.
bool attributeType(const Metadata& md, std::uint32_t row, RowRef& type) {
    RowRef constructor;
    if (!md.codedCell(CustomAttribute, row, kAttributeType, constructor)) return false;
    if (constructor.table == MethodDef) return methodOwner(md, constructor.row, type);
    return md.codedCell(MemberRef, constructor.row, kMemberRefClass, type) &&
           (type.table == TypeRef || type.table == TypeDef);
}

// The type a nested type is declared in; 0 for a type at the top.
std::uint32_t enclosingType(const Metadata& md, std::uint32_t typeDef) {
    std::uint32_t enclosing = 0;
    for (std::uint32_t row = 1; row <= md.rows(NestedClass) && !enclosing; ++row) {
        std::uint32_t nested = 0;
        if (md.cell(NestedClass, row, kNestedClassNested, nested) && nested == typeDef)
            md.cell(NestedClass, row, kNestedClassEnclosing, enclosing);
    }
    return enclosing;
}

// Namespace.Outer+Inner, the name RegAsm gives a class without a [ProgId].
std::optional<std::string> fullName(const Metadata& md, std::uint32_t typeDef) {
    std::string_view nameSpace, name;
    if (!typeName(md, {TypeDef, typeDef}, nameSpace, name)) return std::nullopt;
    std::string result(name);
    for (std::size_t depth = 0; depth < kMaxNesting; ++depth) {
        const std::uint32_t enclosing = enclosingType(md, typeDef);
        if (!enclosing) break;
        if (!typeName(md, {TypeDef, enclosing}, nameSpace, name)) return std::nullopt;
        result = std::string(name) + "+" + result;
        typeDef = enclosing;
    }
    return nameSpace.empty() ? result : std::string(nameSpace) + "." + result;
}

// Every TypeDef's enclosing type (0 at the top), read in one pass so that
// asking for many types costs no more than the table once.
std::vector<std::uint32_t> enclosingTypes(const Metadata& md) {
    std::vector<std::uint32_t> enclosing(std::size_t(md.rows(TypeDef)) + 1, 0);
    for (std::uint32_t row = 1; row <= md.rows(NestedClass); ++row) {
        std::uint32_t nested = 0, outer = 0;
        // The first row for a type counts, as enclosingType reads it.
        if (md.cell(NestedClass, row, kNestedClassNested, nested) &&
            md.cell(NestedClass, row, kNestedClassEnclosing, outer) && nested >= 1 &&
            nested < enclosing.size() && !enclosing[nested])
            enclosing[nested] = outer;
    }
    return enclosing;
}

// A class that COM can create and others can see: not an interface, not
// abstract, public, and when nested, inside public types all the way out.
bool creatableClass(const Metadata& md, const std::vector<std::uint32_t>& enclosing,
                    std::uint32_t typeDef) {
    for (std::size_t depth = 0; depth < kMaxNesting; ++depth) {
        std::uint32_t flags = 0;
        if (!md.cell(TypeDef, typeDef, kTypeDefFlags, flags)) return false;
        if (depth == 0 && (flags & (kInterface | kAbstract))) return false;
        const std::uint32_t visibility = flags & kVisibilityMask;
        if (visibility == kPublic) return true;
        if (visibility != kNestedPublic || typeDef >= enclosing.size()) return false;
        typeDef = enclosing[typeDef];
    }
    return false;
}

// For every TypeDef (from 1), whether it implements the interface itself or
// through base classes of the same assembly. Each type is settled once; a
// loop of base classes, which only damage makes, implements nothing.
std::vector<bool> implementsThroughBases(const Metadata& md, const std::vector<bool>& own) {
    enum State : std::uint8_t { Open, Walking, Yes, No };
    const std::uint32_t types = md.rows(TypeDef);
    std::vector<std::uint8_t> state(std::size_t(types) + 1, Open);
    std::vector<std::uint32_t> walk;
    for (std::uint32_t type = 1; type <= types; ++type) {
        walk.clear();
        std::uint32_t at = type;
        bool result = false;
        for (;;) {
            if (state[at] == Yes || state[at] == No) {
                result = state[at] == Yes;
                break;
            }
            if (state[at] == Walking) break;
            walk.push_back(at);
            state[at] = Walking;
            if (own[at]) {
                result = true;
                break;
            }
            RowRef base;
            if (!md.codedCell(TypeDef, at, kTypeDefExtends, base) || base.table != TypeDef) break;
            at = base.row;
        }
        for (std::uint32_t walked : walk) state[walked] = result ? Yes : No;
    }
    std::vector<bool> result(state.size(), false);
    for (std::size_t type = 1; type < state.size(); ++type) result[type] = state[type] == Yes;
    return result;
}

// A custom attribute's single bool argument: the prolog 0x0001, then one byte.
std::optional<bool> attributeBool(std::string_view blob) {
    std::uint16_t prolog = 0;
    std::uint8_t value = 0;
    if (!readU16(blob, 0, prolog) || prolog != 0x0001 || !readU8(blob, 2, value) || value > 1)
        return std::nullopt;
    return value == 1;
}

constexpr std::string_view kInteropNamespace = "System.Runtime.InteropServices";
constexpr std::string_view kVersioningNamespace = "System.Runtime.Versioning";

// The metadata that the CLR header points to.
bool loadMetadata(std::string_view image, Metadata& md) {
    const PeImage pe(image);
    const DataDirectory clr = pe.directory(kClrDirectory);
    if (!pe.valid() || !clr.rva || !clr.size) return false;
    const std::string_view header = pe.atRva(clr.rva, kClrHeaderSize);
    std::uint32_t metadataRva = 0, metadataSize = 0;
    return readU32(header, kClrMetadataOffset, metadataRva) &&
           readU32(header, kClrMetadataOffset + 4, metadataSize) &&
           md.load(pe.atRva(metadataRva, metadataSize));
}

}  // namespace

std::optional<MetadataTableSpan> metadataTableSpan(std::string_view image, unsigned table) {
    Metadata md;
    if (table >= kKnownTables || !loadMetadata(image, md)) return std::nullopt;
    const TableLayout& layout = md.layout(static_cast<Table>(table));
    MetadataTableSpan span;
    span.rows = layout.count;
    span.rowSize = layout.rowSize;
    if (layout.count) span.offset = static_cast<std::size_t>(layout.rows.data() - image.data());
    return span;
}

std::optional<NetAssemblyFacts> readNetMetadata(std::string_view image) {
    Metadata md;
    if (!loadMetadata(image, md)) return std::nullopt;

    NetAssemblyFacts facts;

    // The classes that implement Inventor.ApplicationAddInServer themselves.
    std::vector<bool> own(std::size_t(md.rows(TypeDef)) + 1, false);
    for (std::uint32_t row = 1; row <= md.rows(InterfaceImpl); ++row) {
        std::uint32_t type = 0;
        RowRef implemented;
        if (md.cell(InterfaceImpl, row, kInterfaceImplClass, type) && type >= 1 &&
            type <= md.rows(TypeDef) &&
            md.codedCell(InterfaceImpl, row, kInterfaceImplInterface, implemented) &&
            isType(md, implemented, "Inventor", "ApplicationAddInServer"))
            own[type] = true;
    }
    // Those Inventor could create: through a base class too, public, not abstract.
    std::vector<bool> addin = implementsThroughBases(md, own);
    const std::vector<std::uint32_t> enclosing = enclosingTypes(md);
    for (std::uint32_t type = 1; type <= md.rows(TypeDef); ++type)
        addin[type] = addin[type] && creatableClass(md, enclosing, type);

    // Their [Guid] and [ProgId], and the assembly's target framework: one pass
    // over the attributes, the first of each kind counting.
    std::unordered_map<std::uint32_t, std::string> guids, progIds;
    std::unordered_set<std::uint32_t> hidden;  // [ComVisible(false)]
    bool haveFramework = false;
    for (std::uint32_t row = 1; row <= md.rows(CustomAttribute); ++row) {
        RowRef parent, type;
        if (!md.codedCell(CustomAttribute, row, kAttributeParent, parent)) continue;
        const bool onAddin = parent.table == TypeDef && addin[parent.row];
        const bool onAssembly = parent.table == Assembly;
        if ((!onAddin && !onAssembly) || !attributeType(md, row, type)) continue;
        std::string_view nameSpace, name, value;
        if (!typeName(md, type, nameSpace, name) ||
            !md.blobCell(CustomAttribute, row, kAttributeValue, value))
            continue;
        if (onAddin && nameSpace == kInteropNamespace && name == "ComVisibleAttribute") {
            const std::optional<bool> visible = attributeBool(value);
            if (visible && !*visible) hidden.insert(parent.row);
            continue;
        }
        const std::optional<std::string> text = attributeString(value);
        if (!text) continue;
        if (onAddin && nameSpace == kInteropNamespace && name == "GuidAttribute")
            guids.emplace(parent.row, *text);
        else if (onAddin && nameSpace == kInteropNamespace && name == "ProgIdAttribute")
            progIds.emplace(parent.row, *text);
        else if (onAssembly && !haveFramework && nameSpace == kVersioningNamespace &&
                 name == "TargetFrameworkAttribute") {
            facts.targetFramework = *text;
            haveFramework = true;
        }
    }

    for (std::uint32_t type = 1; type <= md.rows(TypeDef) && !facts.addinClass; ++type) {
        const auto guid = guids.find(type);
        if (!addin[type] || guid == guids.end() || hidden.count(type)) continue;
        const std::optional<std::string> clsid = registryGuid(guid->second, GuidForms::DotNet);
        if (!clsid) continue;  // a [Guid] RegAsm could not read: no CLSID
        const auto progId = progIds.find(type);
        std::optional<std::string> name;
        // An empty [ProgId] registers none; the class is still known by its name.
        if (progId != progIds.end() && !progId->second.empty())
            name = progId->second;
        else
            name = fullName(md, type);
        if (name) facts.addinClass = NetAddinClass{*clsid, *name};
    }

    if (!facts.targetFramework.empty()) {
        facts.netCore = startsWithNoCase(facts.targetFramework, ".NETCoreApp");
    } else {
        bool systemRuntime = false, mscorlib = false;
        for (std::uint32_t row = 1; row <= md.rows(AssemblyRef); ++row) {
            std::string_view name;
            if (!md.stringCell(AssemblyRef, row, kAssemblyRefName, name)) continue;
            systemRuntime = systemRuntime || name == "System.Runtime";
            mscorlib = mscorlib || name == "mscorlib";
        }
        facts.netCore = systemRuntime && !mscorlib;
    }
    return facts;
}

}  // namespace vantrel

namespace vantrel {

namespace {

constexpr unsigned kAssemblyName = 7;
constexpr unsigned kAssemblyRefKey = 5, kAssemblyRefCulture = 7, kAssemblyRefFlags = 4;
constexpr std::uint32_t kAssemblyRefFullKey = 0x0001;
constexpr std::size_t kTokenSize = 8;

std::string hexBytes(std::string_view bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        out += digits[b >> 4];
        out += digits[b & 0xF];
    }
    return out;
}

// The token of a full public key: the last eight bytes of its SHA-1, reversed.
std::string keyToken(std::string_view key);

}  // namespace

std::optional<AssemblyReferences> readAssemblyReferences(std::string_view image) {
    Metadata md;
    if (!loadMetadata(image, md)) return std::nullopt;
    AssemblyReferences out;
    std::string_view own;
    if (md.rows(Assembly) && md.stringCell(Assembly, 1, kAssemblyName, own)) out.name = own;
    for (std::uint32_t row = 1; row <= md.rows(AssemblyRef); ++row) {
        std::string_view name, culture, key;
        std::uint32_t v[4] = {}, flags = 0;
        if (!md.stringCell(AssemblyRef, row, kAssemblyRefName, name) || name.empty()) continue;
        for (unsigned c = 0; c < 4; ++c) md.cell(AssemblyRef, row, c, v[c]);
        md.cell(AssemblyRef, row, kAssemblyRefFlags, flags);
        AssemblyReference ref;
        ref.name = name;
        ref.version = std::to_string(v[0]) + "." + std::to_string(v[1]) + "." +
                      std::to_string(v[2]) + "." + std::to_string(v[3]);
        if (md.stringCell(AssemblyRef, row, kAssemblyRefCulture, culture) && culture != "neutral")
            ref.culture = culture;
        if (md.blobCell(AssemblyRef, row, kAssemblyRefKey, key) && !key.empty()) {
            if (flags & kAssemblyRefFullKey)
                ref.publicKeyToken = keyToken(key);
            else if (key.size() == kTokenSize)
                ref.publicKeyToken = hexBytes(key);
        }
        out.references.push_back(std::move(ref));
    }
    return out;
}

namespace {

std::uint32_t rotl(std::uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

std::string keyToken(std::string_view key) {
    std::uint32_t h[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
    std::string m(key);
    const std::uint64_t bits = std::uint64_t(key.size()) * 8;
    m += '\x80';
    while (m.size() % 64 != 56) m += '\0';
    for (int i = 7; i >= 0; --i) m += static_cast<char>((bits >> (8 * i)) & 0xFF);
    for (std::size_t block = 0; block < m.size(); block += 64) {
        std::uint32_t w[80];
        for (int i = 0; i < 16; ++i)
            w[i] = (std::uint32_t(static_cast<unsigned char>(m[block + 4 * i])) << 24) |
                   (std::uint32_t(static_cast<unsigned char>(m[block + 4 * i + 1])) << 16) |
                   (std::uint32_t(static_cast<unsigned char>(m[block + 4 * i + 2])) << 8) |
                   std::uint32_t(static_cast<unsigned char>(m[block + 4 * i + 3]));
        for (int i = 16; i < 80; ++i) w[i] = rotl(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
        std::uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
        for (int i = 0; i < 80; ++i) {
            std::uint32_t f, k;
            if (i < 20) f = (b & c) | (~b & d), k = 0x5A827999;
            else if (i < 40) f = b ^ c ^ d, k = 0x6ED9EBA1;
            else if (i < 60) f = (b & c) | (b & d) | (c & d), k = 0x8F1BBCDC;
            else f = b ^ c ^ d, k = 0xCA62C1D6;
            const std::uint32_t t = rotl(a, 5) + f + e + k + w[i];
            e = d, d = c, c = rotl(b, 30), b = a, a = t;
        }
        h[0] += a, h[1] += b, h[2] += c, h[3] += d, h[4] += e;
    }
    std::string digest;
    for (std::uint32_t word : h)
        for (int i = 3; i >= 0; --i) digest += static_cast<char>((word >> (8 * i)) & 0xFF);
    // The token is the digest's last eight bytes in reverse order.
    std::string token(digest.rbegin(), digest.rbegin() + kTokenSize);
    return hexBytes(token);
}

}  // namespace

}  // namespace vantrel
