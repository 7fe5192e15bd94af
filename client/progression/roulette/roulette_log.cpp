// The roulette's prize log in SQLite: prepared statements with bound values, each connection
// waiting up to two seconds for another process's lock, the file in write-ahead-log mode.
#include "client/progression/roulette/roulette_log.h"

#include <sqlite3.h>
#include <unistd.h>

#include <string>

#include "engine/core/path.h"
#include "engine/util/console_line.h"

namespace {

// Another client on the same file holds its lock for one insert at a time: a connection asks
// again every millisecond for up to two seconds. (SQLite's own timeout sleeps up to 100 ms
// between tries, long enough for a client writing prize after prize to take the lock again
// each time.)
constexpr int kBusyRetryMicros = 1000, kBusyRetries = 2000;

int RouletteLogBusy(void*, int tries) {
    if (tries >= kBusyRetries) return 0;
    usleep(kBusyRetryMicros);
    return 1;
}

constexpr const char* kInsertPrize =
    "INSERT INTO RouletteLog (PlayerID, RouletteIdx, ResultTime, PrizeItemID, PrizeCount, TokenID, TokenCount) "
    "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7)";
constexpr const char* kSelectPrizes =
    "SELECT ResultTime, PrizeItemID, PrizeCount, TokenID, TokenCount FROM (SELECT ID, ResultTime, PrizeItemID, "
    "PrizeCount, TokenID, TokenCount FROM RouletteLog WHERE PlayerID = ?1 AND RouletteIdx = ?2 ORDER BY ID DESC "
    "LIMIT 100) AS temptable ORDER BY ID";

// One connection, closed when it goes.
class RouletteLogDb {
public:
    explicit RouletteLogDb(const char* path) {
        if (sqlite3_open(ResolvePath(path).c_str(), &db_) != SQLITE_OK) {
            sqlite3_close(db_);
            db_ = nullptr;
            return;
        }
        sqlite3_busy_handler(db_, RouletteLogBusy, nullptr);
        // Write-ahead log, flushed to the disk at its checkpoints only: a prize survives a crash
        // of the program (not of the machine) without a flush per prize. Closing does not
        // checkpoint (that would flush twice per prize); CheckpointWhenLong does.
        sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        sqlite3_exec(db_, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    }
    // The file's mode, kept in the file; one that another process holds open in the rollback
    // mode stays there this time (slower, as safe). Commits report the log's length.
    void UseWriteAheadLog() {
        sqlite3_exec(db_, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
        sqlite3_wal_hook(db_, RouletteLogLength, &walFrames_);
    }
    // Each connection reads the whole log again when it opens (the shared index goes with the
    // last connection) and only a checkpoint that empties the log lets it start over, so a log
    // grown past a megabyte is copied into the file and emptied (two flushes, one prize in
    // about eighty). A busy log waits for the next prize.
    void CheckpointWhenLong() {
        if (walFrames_ >= kCheckpointFrames)
            sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    }
    ~RouletteLogDb() { sqlite3_close(db_); }
    RouletteLogDb(const RouletteLogDb&) = delete;
    RouletteLogDb& operator=(const RouletteLogDb&) = delete;
    sqlite3* get() const { return db_; }
    std::string Error() const { return db_ ? sqlite3_errmsg(db_) : "out of memory"; }

private:
    static int RouletteLogLength(void* frames, sqlite3*, const char*, int length) {
        *static_cast<int*>(frames) = length;
        return SQLITE_OK;
    }
    static constexpr int kCheckpointFrames = 256;

    sqlite3* db_ = nullptr;
    int walFrames_ = 0;
};

// One prepared statement, finalized when it goes.
class RouletteStatement {
public:
    RouletteStatement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr); }
    ~RouletteStatement() { sqlite3_finalize(statement_); }
    RouletteStatement(const RouletteStatement&) = delete;
    RouletteStatement& operator=(const RouletteStatement&) = delete;
    sqlite3_stmt* get() const { return statement_; }

private:
    sqlite3_stmt* statement_ = nullptr;
};

void RouletteFailureLine(const char* what, const std::string& message) {
    FeatureConsoleLine(std::string(what) + message);
}

}  // namespace

bool SaveRoulettePrize(const char* path, uint32_t playerId, const RouletteLogEntry& entry) {
    RouletteLogDb db(path);
    if (!db.get()) {
        FeatureConsoleLine("(Save)Roulette Open Log File Fail");
        return false;
    }
    db.UseWriteAheadLog();
    // The write lock first: a reader waiting to write while another writer waits for it would
    // be told "locked" at once instead of waiting.
    char* error = nullptr;
    if (sqlite3_exec(db.get(), "BEGIN IMMEDIATE", nullptr, nullptr, &error) != SQLITE_OK ||
        sqlite3_exec(db.get(), kRouletteLogTable, nullptr, nullptr, &error) != SQLITE_OK) {
        RouletteFailureLine("Roulette Create Table Fail, ErrMsg: ", error ? error : db.Error());
        sqlite3_free(error);
        return false;
    }
    RouletteStatement insert(db.get(), kInsertPrize);
    sqlite3_stmt* s = insert.get();
    const int64_t values[] = {int64_t(playerId),         int64_t(int32_t(entry.rouletteId)), int64_t(entry.resultTime),
                              int64_t(entry.prizeItem),  int64_t(entry.prizeCount),          int64_t(entry.tokenItem),
                              int64_t(entry.tokenCount)};
    bool bound = s != nullptr;
    for (int i = 0; bound && i < 7; ++i) bound = sqlite3_bind_int64(s, i + 1, values[i]) == SQLITE_OK;
    if (!bound || sqlite3_step(s) != SQLITE_DONE || sqlite3_exec(db.get(), "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
        RouletteFailureLine("Roulette Save Log Fail, ErrMsg: ", db.Error());
        return false;
    }
    db.CheckpointWhenLong();
    return true;
}

bool LoadRoulettePrizes(const char* path, uint32_t playerId, uint32_t rouletteId, std::vector<RouletteLogRow>* rows) {
    rows->clear();
    RouletteLogDb db(path);
    if (!db.get()) {
        FeatureConsoleLine("(Load)Roulette Open Log File Fail");
        return false;
    }
    RouletteStatement select(db.get(), kSelectPrizes);
    sqlite3_stmt* s = select.get();
    if (!s || sqlite3_bind_int64(s, 1, int64_t(playerId)) != SQLITE_OK ||
        sqlite3_bind_int64(s, 2, int64_t(int32_t(rouletteId))) != SQLITE_OK) {
        RouletteFailureLine("Roulette Load Log Fail, ErrMsg: ", db.Error());
        return false;
    }
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(s)) == SQLITE_ROW) {
        // A column holding a text that is no number reads as 0.
        RouletteLogRow row;
        row.time = int32_t(uint32_t(sqlite3_column_int64(s, 0)));
        row.prizeId = int32_t(sqlite3_column_int64(s, 1));
        row.prizeCount = int32_t(sqlite3_column_int64(s, 2));
        row.tokenId = int32_t(sqlite3_column_int64(s, 3));
        row.tokenCount = int32_t(sqlite3_column_int64(s, 4));
        rows->push_back(row);
    }
    if (step != SQLITE_DONE) {
        RouletteFailureLine("Roulette Load Log Fail, ErrMsg: ", db.Error());
        rows->clear();
        return false;
    }
    return true;
}
