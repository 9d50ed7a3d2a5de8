/*
 * Opens the SQLite file behind a Store and decides what it is. A file with no tables gets a fresh
 * 1.0.0 layout. A file whose metadata table records 1.0.0 is checked column by column; one
 * recording 0.0.0 is checked and then migrated; anything else is refused. Table definitions are
 * generated from the schema descriptions, and migration rebuilds only the tables whose generated
 * SQL differs between the two versions. A failed open closes the handle and deletes whichever of
 * the store, -wal and -shm files it brought into being. A successful open wraps the shared
 * StoreCore in a main context; newContext adds further contexts on the same core.
 */
#include "store/Store.h"

#include "store/StoreInternal.h"

#include <cerrno>
#include <cstdlib>
#include <system_error>

namespace qvstore {

namespace {

constexpr const char* kMetadataTable = "StoreMetadata";
constexpr const char* kVersionKey = "schemaVersion";

// Double quotes make names such as "key" and "interface" read as identifiers rather than keywords.
std::string ident(std::string_view name)
{
    return "\"" + std::string(name) + "\"";
}

// nullptr when the model has no record type of that kind.
const EntityDesc* findIn(std::span<const EntityDesc> model, EntityKind kind)
{
    for (const auto& e : model)
        if (e.kind == kind)
            return &e;
    return nullptr;
}

// Uuid and String map to TEXT and Float to REAL. Every other type, including bools and to-one
// keys, is stored as INTEGER, so bools are 0 or 1.
std::string sqlType(FieldType t)
{
    switch (t) {
    case FieldType::Uuid:
    case FieldType::String: return "TEXT";
    case FieldType::Float: return "REAL";
    default: return "INTEGER";
    }
}

// The table of one record type. Defaults are constants of the schema
// description, never values from outside.
std::string createTableSql(const EntityDesc& e, const std::string& tableName)
{
    // "id" is the integer primary key. Fields that hasColumn rejects get no column here, in
    // columnsOf, or in the migration copy.
    std::string sql = "CREATE TABLE " + ident(tableName) + " (\n  \"id\" INTEGER PRIMARY KEY";
    for (const auto& f : e.fields) {
        if (!hasColumn(e, f))
            continue;
        sql += ",\n  " + ident(f.name) + " " + sqlType(f.type);
        // A to-one column is UNIQUE only when the inverse is also to-one, as with Announce and
        // Connection. ON DELETE follows the inverse's rule: Announce.Connection reads
        // Connection.Announce (Cascade) and gets CASCADE, while Connection.Amplifier reads
        // Amplifier.Connections (None) and gets SET NULL. Deferral moves the check to commit time.
        if (f.type == FieldType::ToOne) {
            const auto* inv = entityDesc(f.target).field(f.inverse);
            if (inv->type == FieldType::ToOne)
                sql += " UNIQUE";
            sql += " REFERENCES " + ident(entityDesc(f.target).name) + " (\"id\") ON DELETE "
                + (inv->deleteRule == DeleteRule::Cascade ? "CASCADE" : "SET NULL") + " DEFERRABLE INITIALLY DEFERRED";
        } else {
            // Only bool defaults become DEFAULT clauses. For example, bindOperations gives DEFAULT
            // 0 and upperTemperature gives DEFAULT 1; other types get none.
            sql += " NOT NULL";
            if (f.unique)
                sql += " UNIQUE";
            if (f.schemaDefault) {
                if (const bool* b = std::get_if<bool>(&*f.schemaDefault))
                    sql += b ? (*b ? " DEFAULT 1" : " DEFAULT 0") : "";
            }
        }
    }
    return sql + "\n)";
}

// Same selection and order as createTableSql, with "id" first; checkLayout compares the live table
// against this list.
std::vector<std::string> columnsOf(const EntityDesc& e)
{
    std::vector<std::string> out{"id"};
    for (const auto& f : e.fields)
        if (hasColumn(e, f))
            out.push_back(f.name);
    return out;
}

std::optional<StoreError> checkLayout(SQLite::Database& db, std::span<const EntityDesc> model, const SchemaVersion& v)
{
    for (const auto& e : model) {
        std::vector<std::string> cols;
        SQLite::Statement q(db, "SELECT name FROM pragma_table_info(?) ORDER BY cid");
        q.bind(1, e.name);
        while (q.executeStep())
            cols.push_back(q.getColumn(0).getString());
        if (cols != columnsOf(e))
            return StoreError{StoreErrorKind::Corrupt,
                              "table " + e.name + " does not have the layout of store version " + v.toString()};
    }
    return std::nullopt;
}

// IMMEDIATE takes the write lock at once. If any statement throws, the uncommitted SQLiteCpp
// transaction rolls back, leaving no partial tables or version row.
void createCurrent(SQLite::Database& db)
{
    SQLite::Transaction tx(db, SQLite::TransactionBehavior::IMMEDIATE);
    db.exec(std::string("CREATE TABLE ") + ident(kMetadataTable)
            + " (\n  \"key\" TEXT PRIMARY KEY,\n  \"value\" TEXT NOT NULL\n)");
    for (const auto& e : DBSchemaV1::models())
        db.exec(createTableSql(e, e.name));
    SQLite::Statement s(db,
                        std::string("INSERT INTO ") + ident(kMetadataTable) + " (\"key\", \"value\") VALUES (?, ?)");
    s.bind(1, kVersionKey);
    s.bind(2, DBSchemaV1::versionIdentifier.toString());
    s.exec();
    tx.commit();
}

// The one lightweight stage 0.0.0 -> 1.0.0, derived from the two schema
// descriptions: every table whose definition differs is rebuilt with the
// new definition, existing columns copied, added columns given their schema
// defaults. Keys, and so every relationship, stay as they were.
std::optional<StoreError> migrateToCurrent(SQLite::Database& db)
{
    db.exec("PRAGMA foreign_keys = OFF"); // tables are dropped and renamed mid-way
    try {
        SQLite::Transaction tx(db, SQLite::TransactionBehavior::IMMEDIATE);
        for (const auto& e : DBSchemaV1::models()) {
            const EntityDesc* old = findIn(DBSchemaV0::models(), e.kind);
            // Tables whose generated SQL is the same in both versions, such as WindowType, are
            // left untouched.
            if (createTableSql(*old, e.name) == createTableSql(e, e.name))
                continue;
            // The new table is built under a temporary name so the old one stays readable for the
            // copy.
            const std::string tmp = e.name + "_migrating";
            db.exec(createTableSql(e, tmp));
            // names lists the target columns; exprs lists, in the same order, either the old
            // column or a ? placeholder for an added one. defaults holds the placeholder values in
            // the same order.
            std::string names = "\"id\"", exprs = "\"id\"";
            std::vector<Value> defaults;
            for (const auto& f : e.fields) {
                if (!hasColumn(e, f))
                    continue;
                names += ", " + ident(f.name);
                if (old->field(f.name)) {
                    exprs += ", " + ident(f.name);
                } else {
                    exprs += ", ?";
                    // A field added without a declared default is filled with false.
                    defaults.push_back(f.schemaDefault.value_or(Value(false)));
                }
            }
            SQLite::Statement copy(db,
                                   "INSERT INTO " + ident(tmp) + " (" + names + ") SELECT " + exprs + " FROM "
                                       + ident(e.name) + " ORDER BY \"id\"");
            // Bool defaults are bound as 0 or 1; any other default is bound as SQL NULL.
            int p = 1;
            for (const auto& d : defaults) {
                if (const bool* b = std::get_if<bool>(&d))
                    copy.bind(p++, static_cast<std::int64_t>(*b ? 1 : 0));
                else
                    copy.bind(p++);
            }
            copy.exec();
            // Only once the copy has finished is the old table dropped and the new one takes its
            // name. Ids are kept, so foreign keys still match.
            db.exec("DROP TABLE " + ident(e.name));
            db.exec("ALTER TABLE " + ident(tmp) + " RENAME TO " + ident(e.name));
        }
        {
            // Checks every foreign key in the database. On a violation the function returns before
            // commit, so the transaction's destructor rolls the whole migration back.
            SQLite::Statement fk(db, "SELECT count(*) FROM pragma_foreign_key_check");
            if (fk.executeStep() && fk.getColumn(0).getInt64() != 0) {
                db.exec("PRAGMA foreign_keys = ON");
                return StoreError{StoreErrorKind::Corrupt, "the store's relationships are inconsistent"};
            }
        }
        // The version changes inside the same transaction. If anything fails, the file still
        // records 0.0.0 and the next open migrates again.
        SQLite::Statement v(db,
                            std::string("UPDATE ") + ident(kMetadataTable) + " SET \"value\" = ? WHERE \"key\" = ?");
        v.bind(1, DBSchemaV1::versionIdentifier.toString());
        v.bind(2, kVersionKey);
        v.exec();
        tx.commit();
    } catch (...) {
        db.exec("PRAGMA foreign_keys = ON");
        throw;
    }
    db.exec("PRAGMA foreign_keys = ON");
    return std::nullopt;
}

// Order matters: foreign keys on, list tables, integrity check, then classify by table presence
// and recorded version.
std::optional<StoreError> prepare(StoreCore& core)
{
    auto& db = *core.db;
    db.exec("PRAGMA foreign_keys = ON");
    std::vector<std::string> tables;
    {
        // The first real read: a file that is not SQLite at all fails here.
        SQLite::Statement q(db, "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'");
        while (q.executeStep())
            tables.push_back(q.getColumn(0).getString());
    }
    {
        // quick_check returns the single row "ok" when the file is sound; otherwise the first
        // problem row is reported.
        SQLite::Statement q(db, "SELECT quick_check FROM pragma_quick_check");
        if (q.executeStep()) {
            const std::string r = q.getColumn(0).getString();
            if (r != "ok")
                return StoreError{StoreErrorKind::Corrupt, "the store file is damaged: " + r};
        }
    }
    // A new or empty file: switch to WAL and create the 1.0.0 tables with the version row.
    if (tables.empty()) {
        db.exec("PRAGMA journal_mode = WAL");
        createCurrent(db);
        core.openedVersion = DBSchemaV1::versionIdentifier;
        return std::nullopt;
    }
    if (std::find(tables.begin(), tables.end(), kMetadataTable) == tables.end())
        return StoreError{StoreErrorKind::NotAStore, "the file is a database but not a Quorvane settings store"};
    std::string versionText;
    {
        SQLite::Statement q(db, std::string("SELECT \"value\" FROM ") + ident(kMetadataTable) + " WHERE \"key\" = ?");
        q.bind(1, kVersionKey);
        if (!q.executeStep())
            return StoreError{StoreErrorKind::NotAStore, "the file records no settings store version"};
        versionText = q.getColumn(0).getString();
    }
    // Unparseable text gives nullopt, which equals neither version and ends at UnsupportedVersion
    // with the raw text.
    const auto v = SchemaVersion::parse(versionText);
    if (v == DBSchemaV1::versionIdentifier) {
        if (auto err = checkLayout(db, DBSchemaV1::models(), *v))
            return err;
        // WAL is switched on only after the checks pass, so a rejected file keeps its journal
        // mode.
        db.exec("PRAGMA journal_mode = WAL");
        core.openedVersion = *v;
        return std::nullopt;
    }
    if (v == DBSchemaV0::versionIdentifier) {
        if (auto err = checkLayout(db, DBSchemaV0::models(), *v))
            return err;
        if (auto err = migrateToCurrent(db))
            return err;
        db.exec("PRAGMA journal_mode = WAL");
        // openedVersion keeps the pre-migration 0.0.0; migrated tells callers the file was
        // upgraded.
        core.openedVersion = *v;
        core.migrated = true;
        return std::nullopt;
    }
    return StoreError{StoreErrorKind::UnsupportedVersion, "unsupported store version " + versionText};
}

} // namespace

Result<std::shared_ptr<Store>> Store::open(const std::filesystem::path& file)
{
    const auto folder = file.parent_path();
    std::error_code ec;
    // Only a newly created folder is set to owner-only access (0700); an existing folder keeps its
    // permissions, and a failed permission change is ignored.
    if (!folder.empty() && !std::filesystem::exists(folder, ec)) {
        std::filesystem::create_directories(folder, ec);
        if (ec)
            return StoreError{StoreErrorKind::IO, "cannot create the folder " + folder.string() + ": " + ec.message()};
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace,
                                     ec);
    }
    // What the attempt adds beside an existing store is removed again if
    // it fails: SQLite makes the -wal and -shm files on the first read.
    const StoreFiles files = filesFor(file);
    // Notes which of the three paths did not exist before. symlink_status counts a dangling
    // symlink as present, so it is never removed.
    std::vector<std::filesystem::path> absent;
    for (const auto& f : {files.store, files.wal, files.shm})
        if (!std::filesystem::exists(std::filesystem::symlink_status(f, ec)))
            absent.push_back(f);
    auto core = std::make_shared<StoreCore>();
    core->path = file;
    std::optional<StoreError> err;
    int systemError = 0;
    try {
        // OPEN_CREATE makes a missing file, which is why the store file itself may be in absent
        // and deleted on failure.
        core->db = std::make_unique<SQLite::Database>(file.string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        // SQLite quietly opens a file it may not write read-only. Every save
        // would then fail, and the first read of a WAL store would leave
        // -wal and -shm files behind, so refuse it before anything is read.
        if (sqlite3_db_readonly(core->db->getHandle(), "main") == 1) {
            err = StoreError{StoreErrorKind::IO, "the file cannot be written"};
        } else {
            // A locked database is retried for up to 2000 ms before a statement fails.
            core->db->setBusyTimeout(2000);
            err = prepare(*core);
        }
    } catch (const SQLite::Exception& e) {
        err = errorFrom(e);
        // The system errno is read while the handle is still open, before the reset below.
        if (core->db)
            systemError = sqlite3_system_errno(core->db->getHandle());
    } catch (const std::exception& e) {
        err = StoreError{StoreErrorKind::IO, e.what()};
    }
    if (err) {
        core->db.reset(); // no handle stays open, so the files can be removed
        // A full disk often shows only as an I/O error (the -shm file cannot
        // grow); the system's own error says what it was.
        if (err->kind == StoreErrorKind::DiskFull || systemError == ENOSPC || systemError == EDQUOT)
            *err = StoreError{StoreErrorKind::DiskFull, "the disk is full"};
        // Removes only what this attempt created; removal errors are ignored.
        for (const auto& f : absent)
            std::filesystem::remove(f, ec);
        // The reason keeps its kind and gains the file path as a prefix.
        err->message = "cannot open the settings store " + file.string() + ": " + err->message;
        return *err;
    }
    // The constructor is private, so make_shared cannot reach it.
    std::shared_ptr<Store> s(new Store);
    s->core_ = core;
    // The main context's ContextCore is created with true; newContext passes false.
    s->main_.reset(new StoreContext(std::make_shared<ContextCore>(core, true)));
    return s;
}

Store::~Store()
{
    // The quit save's Status is discarded.
    if (main_ && main_->hasChanges())
        (void)main_->save();
}

std::filesystem::path Store::defaultFolder()
{
    const char* xdg = std::getenv("XDG_DATA_HOME");
    std::filesystem::path base;
    // XDG_DATA_HOME counts only when it is absolute. With HOME=/home/u and it unset, the folder is
    // /home/u/.local/share/Quorvane. With HOME unset too, the path is relative:
    // .local/share/Quorvane.
    if (xdg != nullptr && *xdg == '/') {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        base = std::filesystem::path(home != nullptr ? home : "") / ".local" / "share";
    }
    return base / "Quorvane";
}

std::filesystem::path Store::defaultFilePath()
{
    return defaultFolder() / "default.store";
}

StoreFiles Store::filesFor(const std::filesystem::path& storeFile)
{
    // Appends to the whole path string, so /d/default.store gives /d/default.store-wal and
    // /d/default.store-shm.
    return {storeFile, std::filesystem::path(storeFile.string() + "-wal"),
            std::filesystem::path(storeFile.string() + "-shm")};
}

const std::filesystem::path& Store::filePath() const
{
    return core_->path;
}
std::filesystem::path Store::walPath() const
{
    return filesFor(core_->path).wal;
}
std::filesystem::path Store::shmPath() const
{
    return filesFor(core_->path).shm;
}
std::string Store::accessCommand() const
{
    // The command is pasted into a shell: inside its double quotes only these
    // four characters mean anything, so a folder name cannot run a command.
    std::string out = "sqlite3 \"";
    // For example, /d/$x gives sqlite3 "/d/\$x".
    for (const char c : core_->path.string()) {
        if (c == '\\' || c == '"' || c == '$' || c == '`')
            out += '\\';
        out += c;
    }
    out += '"';
    return out;
}
SchemaVersion Store::openedVersion() const
{
    return core_->openedVersion;
}
bool Store::migratedOnOpen() const
{
    return core_->migrated;
}
StoreContext& Store::mainContext()
{
    return *main_;
}

std::shared_ptr<StoreContext> Store::newContext()
{
    // The task context shares StoreCore, keeping the connection open while it lives.
    return std::shared_ptr<StoreContext>(new StoreContext(std::make_shared<ContextCore>(core_, false)));
}

} // namespace qvstore
