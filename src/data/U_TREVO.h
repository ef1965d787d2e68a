#pragma once
// Routines shared by the module's screens. Every routine that touches the
// database runs its own temporary query on "Data_Base" and keeps no state.
#include <QImage>

#include <cstdint>
#include <optional>
#include <string>

#include "platform/db/value.h"

namespace trevo::data {

// The host's hand-off rows as "NAME=value" lines (marker removed), each
// followed by a line break, in n_value order; the rows are deleted after
// reading, also when there were none.
std::string LeParametrosSessao();

// The session's current company (null reads as 0).
std::int64_t EmpresaAtual();

// Upper-cased (ASCII letters only) name of a company; "<Todas>" for a code of
// 0 or less without asking the database; empty when there is no such company.
std::string NomeEmpresa(double codigoEmpresa);

// Logo of the current company; nothing when there is none or on any failure.
std::optional<QImage> LogotipoEmpresa();

// The database server's clock.
db::DateTime DataHoraServidor();

// Value of `column` in `table` where `keyColumn` = key (bound as text), with
// an optional extra condition; Null when no row matches. Names are put into
// the statement as given: callers pass fixed names only, never user input.
db::Value BuscaValor(const std::string& table, const std::string& column, const std::string& keyColumn,
                     const db::Value& key, const std::string& extraCondition = {});

// Whether the connected user may run `action` on the screen `screen`
// (the database decides; a failure reaches the caller).
bool PermiteAcesso(const std::string& action, const std::string& screen);

// Upper-cases "a".."z" only; every other character is left as it is.
std::string asciiUpper(std::string s);

}  // namespace trevo::data
