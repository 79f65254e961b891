#pragma once

#include <sqlite3.h>

#include <cstdio>

// One statement on a raw connection; the error goes to standard error.
inline bool exec(sqlite3 *db, const char *sql)
{
    char *err = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        std::fprintf(stderr, "%s\n", err);
        sqlite3_free(err);
        return false;
    }
    return true;
}
