// trevo-db init-demo: a deterministic demo database. The same seed and size
// give the same rows on SQLite and PostgreSQL.
#include "init_demo.h"

#include <algorithm>

#include <QBuffer>
#include <QColor>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QString>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "platform/db/connection.h"
#include "platform/db/error.h"
#include "schema/loader.h"
#include "schema/schema.h"

namespace trevo::tools {
namespace {

using db::Date;
using db::Value;
using schema::BulkInsert;

// splitmix64: tiny, fast and the same on every platform and library.
class Rng {
 public:
  // The whole stream depends only on the seed, so one seed reproduces the same data.
  explicit Rng(std::uint64_t seed) : s_(seed) {}
  // Each call advances the state by a fixed increment and mixes the new state. Unsigned overflow
  // wraps, which is defined behaviour, so results match on every platform.
  std::uint64_t next() {
    std::uint64_t z = (s_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // The remainder gives 0..n-1; n must be at least 1.
  int below(int n) { return static_cast<int>(next() % static_cast<std::uint64_t>(n)); }
  // Both bounds are inclusive: between(1, 3) is 1 + below(3), one of 1, 2, 3.
  int between(int lo, int hi) { return lo + below(hi - lo + 1); }
  // The argument is in tenths of a percent: chance(300) is true 30% of the time, and chance(5)
  // 0.5%.
  bool chance(int percentTimesTen) { return below(1000) < percentTimesTen; }
  template <class T>
  const T& pick(const std::vector<T>& v) { return v[static_cast<std::size_t>(below(static_cast<int>(v.size())))]; }

 private:
  std::uint64_t s_;
};

// Rounds to cents: 3.14159 becomes 314.159, then 314, then 3.14.
double money(double v) { return std::round(v * 100.0) / 100.0; }
Value nul() { return Value::null(); }

struct Options {
  std::string url;
  int invoices = 1000;
  std::uint64_t seed = 1;
  bool force = false;
  std::string rolePasswordFile;
};

int usage(const char* why) {
  std::cerr << "init-demo: " << why << "\n"
            << "usage: trevo-db init-demo URL [--invoices N] [--seed S] [--force] [--role-password-file FILE]\n"
            << "The role password comes from TREVO_ROLE_PASSWORD, or from FILE, or is generated and written\n"
            << "to FILE (or next to the database) readable by its owner only.\n";
  return 2;
}

// Returns nullopt on any error: a missing option value, invoices below 1, an unknown dash option,
// a second URL, or no URL. Options may come before or after the URL.
std::optional<Options> parse(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // value() consumes the next argument by advancing the loop index, so the option's value is not
    // read again as a URL.
    auto value = [&]() -> std::optional<std::string> {
      if (i + 1 >= argc) return std::nullopt;
      return std::string(argv[++i]);
    };
    if (a == "--invoices") {
      auto v = value();
      if (!v) return std::nullopt;
      // atoi gives 0 for non-numeric text, which the check below then rejects.
      o.invoices = std::atoi(v->c_str());
      if (o.invoices < 1) return std::nullopt;
    } else if (a == "--seed") {
      auto v = value();
      if (!v) return std::nullopt;
      o.seed = std::strtoull(v->c_str(), nullptr, 10);
    } else if (a == "--force") {
      o.force = true;
    } else if (a == "--role-password-file") {
      auto v = value();
      if (!v) return std::nullopt;
      o.rolePasswordFile = *v;
    } else if (!a.empty() && a[0] == '-') {
      return std::nullopt;
    } else if (o.url.empty()) {
      o.url = a;
    } else {
      return std::nullopt;
    }
  }
  if (o.url.empty()) return std::nullopt;
  return o;
}

// "sqlite:" is 7 characters, so "sqlite:demo.db" gives "demo.db". Other URLs give an empty string,
// which callers use to tell a server database from a SQLite file.
std::string sqlitePath(const std::string& url) { return url.rfind("sqlite:", 0) == 0 ? url.substr(7) : std::string(); }

std::string generatePassword() {
  static const char alphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
  std::string p;
  // sizeof alphabet counts the terminating NUL, so the bound is 32 and only letters and digits are
  // drawn. This uses the system generator, not Rng, so the password differs on every run even with
  // the same seed.
  for (int i = 0; i < 16; ++i) p += alphabet[QRandomGenerator::system()->bounded(static_cast<int>(sizeof alphabet - 1))];
  return p;
}

// The role password is a setting: taken from the environment or a file, or
// generated and left in a file only its owner can read. It is never printed.
std::string rolePassword(const Options& o) {
  // A non-empty environment variable wins over any file, and no file is then read or written.
  if (const char* env = std::getenv("TREVO_ROLE_PASSWORD"); env && *env) return env;
  std::string file = o.rolePasswordFile;
  if (file.empty()) {
    std::string path = sqlitePath(o.url);
    // With no file given, the default is next to the SQLite file (demo.db gives
    // demo.db.role-password), or a fixed name in the working directory for server URLs.
    file = path.empty() ? "trevo-role-password.txt" : path + ".role-password";
  }
  QFile f(QString::fromStdString(file));
  // An existing file is reused, so running again with --force keeps the same password. Only its
  // first line, trimmed, is used, and an empty line is an error.
  if (f.exists()) {
    if (!f.open(QIODevice::ReadOnly)) throw db::DbError("cannot read the role password file " + file);
    std::string p = f.readLine().trimmed().toStdString();
    if (p.empty()) throw db::DbError("the role password file " + file + " is empty");
    return p;
  }
  std::string p = generatePassword();
  if (!f.open(QIODevice::WriteOnly)) throw db::DbError("cannot write the role password file " + file);
  // Owner-only permissions are set before the password is written.
  f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  f.write(QByteArray::fromStdString(p + "\n"));
  f.close();
  ::chmod(file.c_str(), 0600);
  // The message names the file, never the password.
  std::cerr << "init-demo: role password generated and written to " << file << "\n";
  return p;
}

// Builds a 96x48 BMP in memory without drawing from Rng, so adding or changing logos does not
// shift the random sequence.
std::string logo(int company) {
  static const QColor colors[] = {QColor(0, 110, 60), QColor(20, 60, 140), QColor(150, 40, 30), QColor(200, 140, 0)};
  QImage img(96, 48, QImage::Format_RGB32);
  img.fill(Qt::white);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing, false);
  // company must be at least 1; companies 1 to 4 each get one of the four colours.
  const QColor c = colors[(company - 1) % 4];
  p.setPen(Qt::NoPen);
  p.setBrush(c);
  p.drawEllipse(6, 6, 36, 36);
  p.drawRect(48, 14, 42, 6);
  p.setBrush(c.lighter(150));
  p.drawRect(48, 28, 30, 6);
  p.end();
  QByteArray bytes;
  QBuffer buf(&bytes);
  buf.open(QIODevice::WriteOnly);
  img.save(&buf, "BMP");
  return bytes.toStdString();
}

// CNPJ with its two check digits.
std::string cnpj(Rng& r) {
  // Eight random digits, then the branch digits 0001, then two mod-11 check digits. Worked
  // example: 11222333 0001 gives a weighted sum of 102, and 102 % 11 is 3, so the first check
  // digit is 8. The second sum, now including that 8, is 120, and 120 % 11 is 10, so the second is
  // 1: 11.222.333/0001-81.
  int d[14];
  for (int i = 0; i < 8; ++i) d[i] = r.below(10);
  d[8] = 0, d[9] = 0, d[10] = 0, d[11] = 1;
  static const int w1[12] = {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
  static const int w2[13] = {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
  int s = 0;
  for (int i = 0; i < 12; ++i) s += d[i] * w1[i];
  // A remainder of 0 or 1 gives check digit 0; otherwise it is 11 minus the remainder.
  d[12] = s % 11 < 2 ? 0 : 11 - s % 11;
  s = 0;
  for (int i = 0; i < 13; ++i) s += d[i] * w2[i];
  d[13] = s % 11 < 2 ? 0 : 11 - s % 11;
  // The formatted number is 18 characters plus the terminating NUL.
  char out[19];
  std::snprintf(out, sizeof out, "%d%d.%d%d%d.%d%d%d/%d%d%d%d-%d%d", d[0], d[1], d[2], d[3], d[4], d[5], d[6], d[7], d[8],
                d[9], d[10], d[11], d[12], d[13]);
  return out;
}

const std::vector<std::string> kSurnames = {"SILVA",  "SANTOS",  "OLIVEIRA", "SOUZA",  "RODRIGUES", "FERREIRA",
                                            "ALVES",  "PEREIRA", "LIMA",     "GOMES",  "COSTA",     "RIBEIRO",
                                            "MARTINS", "CARVALHO", "ALMEIDA", "LOPES", "SOARES",    "FERNANDES",
                                            "VIEIRA", "BARBOSA", "ROCHA",    "DIAS",   "NASCIMENTO", "ANDRADE"};
const std::vector<std::string> kTrades = {"COMÉRCIO DE INSUMOS AGRÍCOLAS", "FERRAGENS",        "AUTO PEÇAS",
                                          "DISTRIBUIDORA DE COMBUSTÍVEIS", "MATERIAIS DE CONSTRUÇÃO", "SEMENTES",
                                          "NUTRIÇÃO ANIMAL",               "MÁQUINAS AGRÍCOLAS", "PAPELARIA",
                                          "ELÉTRICA E HIDRÁULICA",         "TRANSPORTES",      "EMBALAGENS"};
const std::vector<std::string> kSuffixes = {"LTDA", "LTDA", "LTDA", "S.A.", "ME", "EIRELI"};
const std::vector<std::string> kCities = {"LONDRINA", "MARINGÁ", "CASCAVEL", "PONTA GROSSA", "TOLEDO", "GUARAPUAVA",
                                          "APUCARANA", "CAMPO MOURÃO", "UMUARAMA", "CASTRO", "TIBAGI", "RIO VERDE"};
const std::vector<std::string> kFarms = {"SANTA RITA", "BOA ESPERANÇA", "SÃO JOSÉ", "TRÊS IRMÃOS", "ÁGUA BRANCA",
                                         "SANTA MARIA", "PALMEIRAS", "RECANTO VERDE", "BELA VISTA", "SÃO PEDRO"};

struct Produto {
  const char* nome;
  const char* unidade;
  double preco;
  bool bem;  // bought as a fixed asset
};
const std::vector<Produto> kMaterials = {
    {"Motosserra a gasolina", "UN", 2450.0, true},     {"Roçadeira costal", "UN", 1890.0, true},
    {"Pulverizador costal 20 L", "UN", 389.9, true},   {"Computador desktop", "UN", 3650.0, true},
    {"Balança digital 300 kg", "UN", 1290.0, true},    {"Adubo NPK 10-10-10 saco 50 kg", "SC", 189.5, false},
    {"Ureia agrícola saco 50 kg", "SC", 212.0, false}, {"Calcário dolomítico", "TN", 145.0, false},
    {"Semente de soja", "KG", 8.75, false},            {"Semente de milho híbrido", "SC", 980.0, false},
    {"Óleo diesel S10", "LT", 5.89, false},            {"Óleo lubrificante 15W40", "LT", 24.9, false},
    {"Ração bovina 40 kg", "SC", 96.0, false},         {"Sal mineral 25 kg", "SC", 118.0, false},
    {"Arame farpado 500 m", "RL", 459.0, false},       {"Mourão de eucalipto", "UN", 32.5, false},
    {"Parafuso sextavado 1/2", "UN", 1.35, false},     {"Filtro de óleo", "UN", 48.0, false},
    {"Pneu 18.4-34", "UN", 4200.0, false},             {"Luva de raspa", "PR", 12.9, false},
    {"Papel A4 resma", "RM", 27.5, false},             {"Cimento CP II 50 kg", "SC", 38.9, false},
    {"Tubo PVC 100 mm", "BR", 89.0, false},            {"Cabo flexível 2,5 mm", "RL", 215.0, false},
    {"Serviço de manutenção", "SV", 350.0, false},     {"Frete de grãos", "SV", 1200.0, false},
};

struct Counts {
  std::size_t notas = 0, itens = 0, tributos = 0, titulos = 0, bens = 0;
};

// Every row comes from one Rng in a fixed order of draws, so adding, removing or reordering a draw
// changes every row after it. Elements of a braced list are evaluated left to right, so the draws
// inside the add({...}) calls have a defined order.
void load(db::Connection& c, const Options& o, Counts& n) {
  Rng r(o.seed);
  const bool lite = c.dialect() == db::Dialect::SQLite;
  std::string user = c.user();
  for (char& ch : user)
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');

  const int empresas = 4;
  // One supplier per 50 invoices, clamped to 20..400: 1000 invoices give 20, 10000 give 200, and
  // 50000 or more give 400.
  const int fornecedores = std::max(20, std::min(400, o.invoices / 50));
  const int propriedades = 40;
  const int empenhos = 30;

  {
    BulkInsert e(c, "TREVO_FIS.EMPRESA", {"codigo_empresa", "razao_social", "nome_fantasia", "cnpj", "cidade", "uf", "logotipo"});
    const char* names[] = {"Agropecuária Boa Vista Ltda", "Comércio Serra Azul S.A.", "Laticínios Vale Verde Ltda",
                           "Cerealista Três Rios Ltda"};
    const char* fantasy[] = {"Boa Vista", "Serra Azul", "Vale Verde", "Três Rios"};
    for (int k = 1; k <= empresas; ++k)
      e.add({k, names[k - 1], fantasy[k - 1], cnpj(r), r.pick(kCities), "PR", Value(db::Blob{logo(k)})});
    e.flush();

    BulkInsert ue(c, "TREVO.USUARIO_EMPRESA", {"usuario", "codigo_empresa"});
    for (int k = 1; k <= empresas; ++k) ue.add({user, k});
    // Demo users are added only when they are not the connecting user, which would otherwise
    // repeat its rows.
    if (user != "MARIA.SILVA") ue.add({"MARIA.SILVA", 1}), ue.add({"MARIA.SILVA", 2});
    if (user != "JOSE.SANTOS") ue.add({"JOSE.SANTOS", 3});
    ue.flush();
    BulkInsert pt(c, "TREVO.PERMISSAO_TELA", {"usuario", "tela", "acao"});
    pt.add({user, "*", "*"});
    if (user != "MARIA.SILVA") pt.add({"MARIA.SILVA", "F_RELATORIO_NOTA_ENTRADA", "*"});
    if (user != "JOSE.SANTOS") pt.add({"JOSE.SANTOS", "F_RELATORIO_NOTA_ENTRADA", "PRINT"});
    pt.flush();
  }
  {
    BulkInsert f(c, "TREVO_MAT.FORNECEDOR", {"codigo_fornecedor", "razao_social", "cgc", "cidade", "uf"});
    for (int k = 1; k <= fornecedores; ++k) {
      // One draw per statement: the order of draws must not depend on how
      // the compiler orders the operands of +.
      std::string name;
      // 30% of names take the form "SURNAME & SURNAME TRADE"; the rest are "TRADE SURNAME". Both
      // then get a suffix.
      if (r.chance(300)) {
        name = r.pick(kSurnames);
        name += " & " + r.pick(kSurnames);
        name += " " + r.pick(kTrades);
      } else {
        name = r.pick(kTrades);
        name += " " + r.pick(kSurnames);
      }
      name += " " + r.pick(kSuffixes);
      f.add({k, name, cnpj(r), r.pick(kCities), "PR"});
    }
    f.flush();
    BulkInsert p(c, "TREVO_PEC.PROPRIEDADE_RURAL", {"id_propriedade_rural", "descricao", "municipio", "area_hectares"});
    for (int k = 1; k <= propriedades; ++k)
      p.add({k, "FAZENDA " + kFarms[static_cast<std::size_t>(k - 1) % kFarms.size()] + (k > 10 ? " " + std::to_string(k) : ""),
             r.pick(kCities), money(r.between(500, 250000) / 10.0)});
    p.flush();
    BulkInsert cat(c, "TREVO_MAT.CATEGORIA_NOTA_ENTRADA", {"sequencial_categoria_entrada", "descricao", "devolucao"});
    cat.add({1, "COMPRA PARA INDUSTRIALIZAÇÃO", 0});
    cat.add({2, "COMPRA PARA USO E CONSUMO", 0});
    cat.add({3, "COMPRA DE ATIVO IMOBILIZADO", 0});
    cat.add({4, "COMPRA PARA COMERCIALIZAÇÃO", 0});
    cat.add({5, "AQUISIÇÃO DE SERVIÇOS", 0});
    cat.add({6, "ENTRADA DE PRODUÇÃO RURAL", 0});
    // Category 9 is the only one flagged as a return; invoices draw 1 to 6, or 9.
    cat.add({9, "DEVOLUÇÃO DE VENDA", 1});
    cat.flush();
    BulkInsert emp(c, "TREVO_GER.EMPENHO", {"codigo_empenho", "descricao"});
    const char* areas[] = {"MANUTENÇÃO DA FROTA", "INSUMOS SAFRA", "OBRAS CIVIS", "ADMINISTRAÇÃO", "PECUÁRIA DE CORTE",
                           "INFORMÁTICA"};
    for (int k = 1; k <= empenhos; ++k)
      emp.add({500 + k, std::string(areas[(k - 1) % 6]) + " " + std::to_string(2023 + (k - 1) / 6 % 2) + "/" + std::to_string(k)});
    emp.flush();
    BulkInsert mat(c, "TREVO_MAT.MATERIAL", {"codigo_material", "nome", "codigo_unidade_medida"});
    // Codes start at 1, matching m + 1 for invoice lines.
    for (std::size_t k = 0; k < kMaterials.size(); ++k)
      mat.add({static_cast<int>(k + 1), kMaterials[k].nome, kMaterials[k].unidade});
    mat.flush();
    BulkInsert nat(c, "TREVO_MAT.NATUREZA_OPERACAO", {"codigo_natureza_operacao", "descricao"});
    nat.add({"1.101", "Compra para industrialização"});
    nat.add({"1.102", "Compra para comercialização"});
    nat.add({"1.551", "Compra de bem para o ativo imobilizado"});
    nat.add({"1.556", "Compra de material para uso ou consumo"});
    nat.add({"1.933", "Aquisição de serviço tributado pelo ISSQN"});
    nat.add({"2.102", "Compra para comercialização (outro estado)"});
    nat.flush();
  }

  BulkInsert notas(c, "TREVO_MAT.NOTA_ENTRADA",
                   {"sequencial_nota_entrada", "codigo_empresa", "nota_entrada", "numero_complemento", "serie",
                    "codigo_fornecedor", "id_propriedade_rural", "sequencial_categoria_entrada", "data_emissao",
                    "data_entrada", "valor_frete", "valor_total", "origem", "situacao", "codigo_objeto_custo",
                    "codigo_empenho"});
  BulkInsert itens(c, "TREVO_MAT.ITEM_ENTRADA",
                   {"sequencial_item_entrada", "sequencial_nota_entrada", "codigo_material", "codigo_almoxarifado",
                    "quantidade", "quantidade_caixa", "quantidade_conferida", "valor_unitario", "valor_mercadoria",
                    "valor_acrescimo", "valor_ipi", "valor_desconto"});
  BulkInsert tributos(c, "TREVO_MAT.TRIBUTACAO_ENTRADA",
                      {"sequencial_tributacao_entrada", "sequencial_nota_entrada", "codigo_natureza_operacao",
                       "codigo_tipo_imposto", "codigo_tipo_tributacao", "aliquota", "base_calculo", "imposto_creditado"});
  BulkInsert bens(c, "TREVO_FIS.BEM", {"codigo_bem", "descricao", "sequencial_item_entrada", "data_aquisicao", "valor_aquisicao"});
  BulkInsert objetos(c, "TREVO_MAT.OBJETO_CUSTO_ITEM_ENTRADA",
                     {"sequencial_objeto_custo_item", "sequencial_nota_entrada", "sequencial_item_entrada",
                      "codigo_objeto_custo", "codigo_empenho", "valor"});
  BulkInsert titulos(c, "TREVO_FIN.TITULO_PAGAR",
                     {"sequencial_titulo_pagar", "codigo_empresa", "codigo_fornecedor", "sequencial_nota_entrada",
                      "numero_documento", "parcela", "data_emissao", "data_vencimento", "valor", "data_pagamento"});
  BulkInsert vencimentos(c, "TREVO_MAT.VENCIMENTOS_NOTA", {"sequencial_nota_entrada", "sequencial_titulo_pagar", "valor_pago"});
  BulkInsert custos(c, "TREVO_FIN.CUSTO_TITULO_PAGAR", {"sequencial_custo_titulo", "sequencial_titulo_pagar", "codigo_empenho", "valor"});
  BulkInsert devolucoes(c, "TREVO_VEN.DEVOLUCAO_CLIENTE", {"sequencial_devolucao", "sequencial_nota_entrada", "data_devolucao", "motivo"});

  // Each child table is tied to the table its rows reference: lines and taxes to invoices, assets
  // and cost objects to lines, due links and costs to titles.
  itens.dependsOn(notas);
  tributos.dependsOn(notas);
  bens.dependsOn(itens);
  objetos.dependsOn(itens);
  titulos.dependsOn(notas);
  vencimentos.dependsOn(titulos);
  custos.dependsOn(titulos);
  devolucoes.dependsOn(notas);

  const Date first = Date::fromYmd(2023, 1, 2);
  const int days = 730;
  // Invoice numbers are counted per company, indexed 1..empresas; slot 0 is unused.
  std::vector<int> numero(empresas + 1, 0);
  const char* cfops[] = {"1.101", "1.102", "1.551", "1.556", "1.933", "2.102"};
  int itemSeq = 0, tribSeq = 0, bemSeq = 0, objSeq = 0, titSeq = 0, custoSeq = 0, devSeq = 0;
  // Progress is printed about ten times, and only for runs of 10000 invoices or more.
  const int step = std::max(1, o.invoices / 10);

  for (int seq = 1; seq <= o.invoices; ++seq) {
    // Spread evenly over two years, in entry order, a little jitter.
    const Date entrada{first.days + static_cast<int>(static_cast<long long>(seq - 1) * days / o.invoices)};
    // The issue date is up to five days before the entry date.
    const Date emissao{entrada.days - r.below(6)};
    const int empresa = 1 + r.below(empresas);
    const int fornecedor = 1 + r.below(fornecedores);
    const int nota = 1000 + (++numero[empresa]);
    const bool rural = r.chance(120);
    int categoria = 1 + r.below(6);
    if (r.chance(15)) categoria = 9;
    // "T" 5%; otherwise "D" with 25% of the rest; otherwise "M".
    const char* origem = r.chance(50) ? "T" : (r.chance(250) ? "D" : "M");
    const char* situacao = r.chance(30) ? "C" : (r.chance(20) ? "R" : "N");
    const char* cfop = cfops[r.below(6)];
    const bool comEmpenho = r.chance(300);
    const int empenho = 501 + r.below(empenhos);

    // One to nineteen lines per invoice.
    const int nItens = 1 + r.below(19);
    double somaItens = 0, somaMerc = 0, somaIpi = 0;
    // The invoice row goes in before its lines, and its total needs them:
    // the lines wait here.
    std::vector<std::vector<Value>> linhas, bensNota, objetosNota;
    for (int k = 0; k < nItens; ++k) {
      const int m = r.below(static_cast<int>(kMaterials.size()));
      const Produto& produto = kMaterials[static_cast<std::size_t>(m)];
      // Now and then a material code the catalogue lost.
      const int codigo = r.chance(5) ? 900 + r.below(50) : m + 1;
      // Services come one at a time (now and then with no quantity at all),
      // equipment a few units, consumables by the dozen.
      double qtd = produto.unidade == std::string("SV") ? (r.chance(500) ? 0.0 : 1.0)
                   : produto.preco > 1000                ? static_cast<double>(r.between(1, 3))
                                                      : static_cast<double>(r.between(1, 60));
      // The catalogue price is scaled by 0.85..1.149 and kept to four decimals: 100.0 with a draw
      // of 150 gives 100.0.
      const double unit = std::round(produto.preco * (0.85 + r.below(300) / 1000.0) * 10000.0) / 10000.0;
      // A service with quantity 0 is still charged as one unit.
      const double merc = money((qtd == 0 ? 1 : qtd) * unit);
      const double acresc = r.chance(50) ? money(merc * 0.02) : 0.0;
      const double ipi = r.chance(300) ? money(merc * 0.05) : 0.0;
      const double desc = r.chance(80) ? money(merc * 0.03) : 0.0;
      // Null half the time; otherwise zero 20% of the time, or ceil(qtd / 12) boxes (qtd 25 gives
      // 3).
      Value caixa = r.chance(500) ? nul() : (r.chance(200) ? Value(0.0) : Value(std::ceil(qtd / 12.0)));
      // Null 10% of the time; otherwise the counted quantity is one short 3% of the time.
      Value conferida = r.chance(100) ? nul() : Value(qtd - (r.chance(30) ? 1 : 0));
      ++itemSeq;
      linhas.push_back({itemSeq, seq, codigo, 1 + r.below(5), qtd, caixa, conferida, unit, merc, acresc, ipi, desc});
      // The line total adds surcharge and IPI and subtracts the discount; the invoice total is
      // built from these.
      somaItens += merc + acresc + ipi - desc;
      somaMerc += merc;
      somaIpi += ipi;
      // 40% of fixed-asset lines become an asset coded from 100001, acquired on the entry date at
      // the line's goods value.
      if (produto.bem && r.chance(400)) {
        ++bemSeq;
        bensNota.push_back({100000 + bemSeq, std::string(produto.nome) + " patrimônio " + std::to_string(100000 + bemSeq), itemSeq,
                  Value(entrada), merc});
      }
      // Only the first line of an invoice with an empenho can get a cost object.
      if (comEmpenho && k == 0 && r.chance(500)) {
        ++objSeq;
        objetosNota.push_back({objSeq, seq, itemSeq, 7000 + r.below(40), empenho, merc});
      }
    }
    // 20% of invoices carry freight of 50..2049.
    const double frete = r.chance(200) ? money(50 + r.below(2000)) : 0.0;
    double total = money(somaItens + frete);
    // A few invoices that do not add up, for the accounting check.
    const bool torta = r.chance(5);
    // An unbalanced invoice's stated total exceeds its lines plus freight by 10..509.
    const double totalNota = torta ? money(total + 10 + r.below(500)) : total;

    // The order of draws within this list is fixed left to right, the same as in the item rows.
    notas.add({seq, empresa, nota, r.chance(40) ? Value(1 + r.below(3)) : nul(), r.chance(800) ? "1" : "2", fornecedor,
               rural ? Value(1 + r.below(propriedades)) : nul(), categoria, Value(emissao), Value(entrada), frete,
               totalNota, origem, situacao, r.chance(300) ? Value(7000 + r.below(40)) : nul(),
               comEmpenho ? Value(empenho) : nul()});
    ++n.notas;
    // Child rows are queued only after their invoice row.
    for (auto& row : linhas) itens.add(std::move(row));
    for (auto& row : bensNota) bens.add(std::move(row));
    for (auto& row : objetosNota) objetos.add(std::move(row));

    // Tax lines: ICMS always, IPI when the items carry it, PIS and Cofins
    // on some; each of the three taxation types appears.
    if (!r.chance(40)) {
      // Taxation type 1 in 80% of cases, otherwise 2 half the time, otherwise 3. Only type 1
      // credits ICMS.
      const int trib = r.chance(800) ? 1 : (r.chance(500) ? 2 : 3);
      const double aliq = r.pick(std::vector<double>{7.0, 12.0, 18.0});
      tributos.add({++tribSeq, seq, cfop, 1, trib, aliq, money(somaMerc), trib == 1 ? money(somaMerc * aliq / 100) : 0.0});
      if (somaIpi > 0) tributos.add({++tribSeq, seq, cfop, 2, 1, 5.0, money(somaMerc), money(somaIpi)});
      // 30% of invoices also get the pair of lines with tax codes 3 and 4, both on the goods
      // total.
      if (r.chance(300)) {
        tributos.add({++tribSeq, seq, cfop, 3, 1, 1.65, money(somaMerc), money(somaMerc * 0.0165)});
        tributos.add({++tribSeq, seq, cfop, 4, 1, 7.6, money(somaMerc), money(somaMerc * 0.076)});
      }
    }

    // Payable titles: instalments of the invoice itself, or a title that
    // groups invoices and is linked through its due dates, or none.
    const int caminho = r.below(100);
    const char* docPrefix = "NF";
    if (caminho < 80) {
      const int parcelas = 1 + r.below(3);
      double resto = totalNota;
      for (int p = 1; p <= parcelas; ++p) {
        // The last instalment takes what is left, so the instalments add up to the total: 100.00
        // in three gives 33.33, 33.33 and 33.34.
        const double valor = p == parcelas ? money(resto) : money(totalNota / parcelas);
        resto -= valor;
        ++titSeq;
        const Date venc{entrada.days + 30 * p};
        titulos.add({titSeq, empresa, fornecedor, seq, docPrefix + std::to_string(nota), p, Value(emissao), Value(venc),
                     valor, venc.days < first.days + days - 60 && r.chance(700) ? Value(venc) : nul()});
        if (comEmpenho && r.chance(400)) custos.add({++custoSeq, titSeq, empenho, valor});
      }
    } else if (caminho < 95) {
      ++titSeq;
      const Date venc{entrada.days + 28};
      // A grouped title has no invoice reference and exceeds this invoice by up to 2999; the
      // due-date row links it to the invoice with the invoice's own total.
      const double valor = money(totalNota + r.below(3000));
      titulos.add({titSeq, empresa, fornecedor, nul(), "FAT-" + std::to_string(titSeq), 1, Value(entrada), Value(venc), valor, nul()});
      vencimentos.add({seq, titSeq, totalNota});
      if (comEmpenho && r.chance(500)) custos.add({++custoSeq, titSeq, empenho, totalNota});
    }

    // 1% of invoices get a return five days after entry.
    if (r.chance(10)) devolucoes.add({++devSeq, seq, Value(Date{entrada.days + 5}), "Mercadoria em desacordo com o pedido"});

    if (o.invoices >= 10000 && seq % step == 0)
      std::cerr << "init-demo: " << seq << "/" << o.invoices << " notas, " << itemSeq << " itens\n";
  }
  // Parents are flushed before the tables that reference them.
  notas.flush();
  itens.flush();
  tributos.flush();
  bens.flush();
  objetos.flush();
  titulos.flush();
  vencimentos.flush();
  custos.flush();
  devolucoes.flush();
  // The counters are the last sequence numbers, since every sequence starts at 0 and rises by one
  // per row.
  n.itens = static_cast<std::size_t>(itemSeq);
  n.tributos = static_cast<std::size_t>(tribSeq);
  n.titulos = static_cast<std::size_t>(titSeq);
  n.bens = static_cast<std::size_t>(bemSeq);
  (void)lite;
}

void dropPostgresSchema(db::Connection& c) {
  // CASCADE removes every table in the seven schemas along with the schemas themselves.
  schema::runScript(c,
                    "DROP SCHEMA IF EXISTS trevo_mat, trevo_fis, trevo_fin, trevo_ger, trevo_pec, trevo_ven, trevo CASCADE;");
}

}  // namespace

// Returns 2 for bad arguments, 1 when the target already holds data without --force or a DbError
// occurs, and 0 on success. Other exception types propagate to the caller.
int initDemoMain(int argc, char** argv) {
  auto opts = parse(argc, argv);
  if (!opts) return usage("bad arguments");
  const Options& o = *opts;
  try {
    const std::string path = sqlitePath(o.url);
    if (!path.empty()) {
      QFileInfo fi(QString::fromStdString(path));
      // An existing non-empty SQLite file is refused, or deleted with --force; an empty file is
      // reused as is.
      if (fi.exists() && fi.size() > 0) {
        if (!o.force) {
          std::cerr << "init-demo: " << path << " already exists; use --force to replace it\n";
          return 1;
        }
        QFile::remove(QString::fromStdString(path));
      }
    }
    auto c = db::connect({o.url, {}, {}}, /*create=*/true);
    // For a server database the check is for the schema, not a file, and --force drops it.
    if (path.empty() && schema::exists(*c)) {
      if (!o.force) {
        std::cerr << "init-demo: the database already holds the schema; use --force to replace it\n";
        return 1;
      }
      dropPostgresSchema(*c);
    }
    // The password is resolved before any table is created, so a password-file error stops the run
    // before the schema exists.
    const std::string password = rolePassword(o);
    schema::create(*c);
    schema::setRolePassword(*c, "TREVO_USER", password);

    const bool lite = c->dialect() == db::Dialect::SQLite;
    // Journalling and syncing are off only for the bulk load and are restored after the commit.
    if (lite) schema::runScript(*c, "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF;");
    // The whole load is one transaction. On any exception it is rolled back and the original
    // exception is rethrown; a failing ROLLBACK is ignored so it does not hide that exception.
    schema::runScript(*c, "BEGIN");
    Counts n;
    try {
      load(*c, o, n);
      schema::runScript(*c, "COMMIT");
    } catch (...) {
      try {
        schema::runScript(*c, "ROLLBACK");
      } catch (const db::DbError&) {
      }
      throw;
    }
    if (lite)
      schema::runScript(*c, "PRAGMA journal_mode = DELETE; PRAGMA synchronous = FULL; ANALYZE;");
    else
      schema::runScript(*c, "ANALYZE;");
    std::cerr << "init-demo: " << c->describe() << ": " << n.notas << " notas, " << n.itens << " itens, " << n.tributos
              << " tributações, " << n.titulos << " títulos, " << n.bens << " bens; usuário " << c->user()
              << " com acesso a todas as empresas\n";
    return 0;
  } catch (const db::DbError& e) {
    std::cerr << "init-demo: " << e.what() << "\n";
    return 1;
  }
}

}  // namespace trevo::tools
