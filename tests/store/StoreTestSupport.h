// Small helpers shared by the store tests: the store's place in its folder, SQL quoting for
// fixture rows, the message of a DatabaseError, and walking a selection to its end.
#pragma once

#include "store/DatabaseError.h"
#include "store/Selection.h"
#include "tests/fixtures/FixtureStore.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace palvo::test {

inline const char* const storeName = "PalvoKVX.db";

// An SQL text literal of the value, quotes doubled.
inline std::string sqlText(std::string_view value) {
    std::string literal = "'";
    for (char c : value) {
        literal += c;
        if (c == '\'')
            literal += '\'';
    }
    return literal + "'";
}

// The message of the DatabaseError that the action raises, or "<no error>". Any other exception
// passes on and fails the test, so a wrong error class shows.
template <typename Action>
std::string databaseErrorOf(Action&& action) {
    try {
        action();
    } catch (const DatabaseError& error) {
        return error.what();
    }
    return "<no error>";
}

// The message of the error that a writing fixture statement meets, or "<no error>".
inline std::string fixtureErrorOf(test::FixtureStore& store, const std::string& sql) {
    try {
        store.run(sql);
    } catch (const std::runtime_error& error) {
        const std::string message = error.what();
        const std::string prefix = "fixture store: ";
        const std::size_t end = message.find(" in: ");
        return message.substr(prefix.size(), end - prefix.size());
    }
    return "<no error>";
}

// One column of every remaining row, read as text, leaving the selection at its end.
inline std::vector<std::string> remainingTexts(Selection& selection, std::string_view column) {
    std::vector<std::string> values;
    for (; !selection.eof(); selection.next())
        values.push_back(selection.asText(column));
    return values;
}

inline std::vector<std::string> sorted(std::vector<std::string> values) {
    std::sort(values.begin(), values.end());
    return values;
}

} // namespace palvo::test
