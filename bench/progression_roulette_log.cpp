// The roulette's prize log on the window thread: SaveRoulettePrize of one prize and
// LoadRoulettePrizes of the newest 100 out of a 10,000-row file, each opening and closing the
// file as the game does, beside the same insert and query on one connection kept open (in the
// file's first mode, a rollback journal) and the save as it was before the write-ahead log.
// bench-link: client_progression
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <string>
#include <vector>

#include "bench/bench_paired.h"
#include "bench/bench_temp_folder.h"
#include "client/progression/roulette/roulette_log.h"

namespace {

constexpr uint32_t kPlayer = 20001, kRoulette = 1;

// A log of 10,000 prizes (a tenth of them the player's on the roulette), written in one
// transaction.
std::string TenThousandRowLog() {
    const std::string path = BenchTempFolder() + "/RouletteLog.db";
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_exec(db, kRouletteLogTable, nullptr, nullptr, nullptr);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO RouletteLog (PlayerID, RouletteIdx, ResultTime, PrizeItemID, PrizeCount, TokenID, "
                       "TokenCount) VALUES(?1, ?2, ?3, 3101, 1, 3100, 1)",
                       -1, &s, nullptr);
    for (int i = 0; i < 10000; ++i) {
        sqlite3_bind_int64(s, 1, i % 10 ? kPlayer + 1 + i % 7 : kPlayer);
        sqlite3_bind_int64(s, 2, kRoulette);
        sqlite3_bind_int64(s, 3, 1781524800 + i);
        sqlite3_step(s);
        sqlite3_reset(s);
    }
    sqlite3_finalize(s);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return path;
}

// The same statements on a connection that stays open.
struct OpenLog {
    explicit OpenLog(const std::string& path) {
        sqlite3_open(path.c_str(), &db);
        sqlite3_prepare_v2(db,
                           "INSERT INTO RouletteLog (PlayerID, RouletteIdx, ResultTime, PrizeItemID, PrizeCount, "
                           "TokenID, TokenCount) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7)",
                           -1, &insert, nullptr);
        sqlite3_prepare_v2(db,
                           "SELECT ResultTime, PrizeItemID, PrizeCount, TokenID, TokenCount FROM (SELECT ID, "
                           "ResultTime, PrizeItemID, PrizeCount, TokenID, TokenCount FROM RouletteLog WHERE "
                           "PlayerID = ?1 AND RouletteIdx = ?2 ORDER BY ID DESC LIMIT 100) AS temptable ORDER BY ID",
                           -1, &select, nullptr);
    }
    ~OpenLog() {
        sqlite3_finalize(insert);
        sqlite3_finalize(select);
        sqlite3_close(db);
    }
    void Save(const RouletteLogEntry& e) {
        const int64_t v[] = {kPlayer, int32_t(e.rouletteId), e.resultTime, e.prizeItem, e.prizeCount, e.tokenItem,
                             e.tokenCount};
        for (int i = 0; i < 7; ++i) sqlite3_bind_int64(insert, i + 1, v[i]);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    size_t Load() {
        sqlite3_bind_int64(select, 1, kPlayer);
        sqlite3_bind_int64(select, 2, kRoulette);
        size_t rows = 0;
        while (sqlite3_step(select) == SQLITE_ROW) ++rows;
        sqlite3_reset(select);
        return rows;
    }
    sqlite3* db = nullptr;
    sqlite3_stmt* insert = nullptr;
    sqlite3_stmt* select = nullptr;
};

void BM_SavePrizeVsOpenConnection(benchmark::State& state) {
    const std::string game = TenThousandRowLog(), kept = TenThousandRowLog();
    OpenLog open(kept);
    const RouletteLogEntry entry{kRoulette, 1781600000, 3101, 1, 3100, 1};
    Paired(state, [&] { SaveRoulettePrize(game.c_str(), kPlayer, entry); }, [&] { open.Save(entry); }, "save_per_entry",
           "kept_open");
}
BENCHMARK(BM_SavePrizeVsOpenConnection)->UseManualTime()->Iterations(200);

// The file as the log kept it before its write-ahead log: a rollback journal, flushed to the disk
// at every commit; opened and closed for each prize as the game does.
void BM_SavePrizeVsRollbackJournal(benchmark::State& state) {
    const std::string game = TenThousandRowLog(), rollback = TenThousandRowLog();
    const RouletteLogEntry entry{kRoulette, 1781600000, 3101, 1, 3100, 1};
    Paired(
        state, [&] { SaveRoulettePrize(game.c_str(), kPlayer, entry); },
        [&] {
            OpenLog log(rollback);
            sqlite3_exec(log.db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
            log.Save(entry);
            sqlite3_exec(log.db, "COMMIT", nullptr, nullptr, nullptr);
        },
        "save_per_entry", "rollback_journal");
}
BENCHMARK(BM_SavePrizeVsRollbackJournal)->UseManualTime()->Iterations(1000);

void BM_LoadHundredVsOpenConnection(benchmark::State& state) {
    const std::string game = TenThousandRowLog();
    OpenLog open(game);
    std::vector<RouletteLogRow> rows;
    Paired(
        state, [&] { LoadRoulettePrizes(game.c_str(), kPlayer, kRoulette, &rows); },
        [&] { benchmark::DoNotOptimize(open.Load()); }, "load_per_listing", "kept_open");
}
BENCHMARK(BM_LoadHundredVsOpenConnection)->UseManualTime()->Iterations(200);

}  // namespace
