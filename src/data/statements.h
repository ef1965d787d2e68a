#pragma once
// Every statement the module sends, in one place, in Oracle's dialect and
// line by line as it is stored (the data-access layer adapts it to the
// connected backend). Screens copy these lines into their queries; nothing
// edits them at run time.
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace trevo::data::statements {

using Lines = std::vector<std::string>;

// ---- shared routines (U_TREVO) ----
extern const Lines LeParametrosSessao;        // hand-off rows, in n_value order
extern const Lines LeParametrosSessaoDelete;  // then removes them
extern const Lines EmpresaAtual;              // column EMPRESA
extern const Lines NomeEmpresa;               // :empresa -> column NOME
extern const Lines LogotipoEmpresa;           // current company's LOGOTIPO
extern const Lines DataHoraServidor;          // column "Data"
// Generic single-value lookup: "SELECT C FROM T WHERE K = :1" and, when the
// extra condition is not empty, "AND (E)". The names come from the caller's
// code, never from user input.
Lines BuscaValor(std::string_view table, std::string_view column, std::string_view keyColumn,
                 std::string_view extraCondition = {});
// Asks the server whether the connected user may run an action on a screen
// (1 or 0): :acao, :tela -> column PERMITE.
extern const Lines PermiteAcesso;

// ---- after connect (data module) ----
extern const Lines EnableRole;        // :senha, the role password setting
extern const Lines SetNlsParameters;
extern const Lines SetEmpresa;        // :empresa

// ---- report filter screen: checks and lookups ----
struct BuscaValorArgs {
  const char* table;
  const char* column;
  const char* keyColumn;
};
extern const BuscaValorArgs BuscaEmpresa;
extern const BuscaValorArgs BuscaFornecedor;
extern const BuscaValorArgs BuscaCategoria;
extern const BuscaValorArgs BuscaEmpenho;
// Basic lookup dialog statements (bind :wordsearch).
extern const Lines PesquisaFornecedor;
extern const Lines PesquisaCategoria;
extern const Lines PesquisaEmpenho;
// Word-search lookup statement, handed over as one text.
extern const std::string PesquisaEmpresa;

// The statement the basic lookup dialog sends after a click on a column
// title: its head, " where " and its condition, then the order with the
// direction marker, as one line.
std::string sortedBasicLookup(const Lines& statement, std::string_view quotedColumn, bool ascending);
// The word-search dialog's statement: the caller's statement as an inline
// view between its markers, with an optional condition line and order line.
Lines wrappedWordSearch(std::string_view statement, std::string_view conditionLine, std::string_view orderLine);

// ---- report queries ----
extern const Lines Q_NotasData;
extern const Lines Q_NotasFornecedor;
extern const Lines Q_NotasNota;
extern const Lines Q_NotasItens;
extern const Lines Q_DadosPatrimonial;
extern const Lines Q_Vencimentos;

// ---- error translation and the accounting inconsistency listing ----
extern const Lines GravaInconsistencia;
extern const Lines ZeraInconsistencia;
extern const Lines MensagemErro;  // :1 -> column MENSAGEM
extern const Lines Q_Inconsistencia;

struct Named {
  const char* name;
  const Lines* lines;
};
// The fixed statements above, by name (for tools and tests).
std::span<const Named> all();

}  // namespace trevo::data::statements
