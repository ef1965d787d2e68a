/*
 * Builds the hand-made report fixture on a given connection. It creates the schema, then fills the
 * tables inside one explicit transaction: companies, user rights, suppliers, rural property,
 * categories, commitments, materials, invoices, taxes, items, assets, cost objects, payable
 * titles, title links and a customer return. It then blanks one tax type's description and
 * commits. Each BulkInsert is flushed before the next table is started. The rights rows use the
 * connecting user's name in upper case. sqliteFixtureUrl wraps all of this for a new SQLite file,
 * and fixtureLogoBmp supplies the image stored as company 1's logo.
 */
#include "fixture.h"

#include <QBuffer>
#include <QImage>

#include "platform/db/connection.h"
#include "schema/loader.h"
#include "schema/schema.h"
#include "support/test_support.h"

namespace trevo::test {
namespace {

using db::Date;
using db::Value;
using schema::BulkInsert;

Value D(int y, int m, int d) { return Value(Date::fromYmd(y, m, d)); }
Value N() { return Value::null(); }

}  // namespace

std::string fixtureLogoBmp() {
  // The image is 16 by 8, filled green, with a yellow line on row 4. It is encoded as BMP into
  // memory, so the returned bytes begin with "BM".
  QImage img(16, 8, QImage::Format_RGB32);
  img.fill(QColor(0, 110, 60));
  for (int x = 0; x < 16; ++x) img.setPixelColor(x, 4, QColor(250, 210, 0));
  QByteArray bytes;
  QBuffer buf(&bytes);
  buf.open(QIODevice::WriteOnly);
  img.save(&buf, "BMP");
  return bytes.toStdString();
}

std::string sqliteFixtureUrl(const std::string& fileName) {
  std::string url = "sqlite:" + tempPath(fileName);
  // The connection is created with create=true and closes when this function returns, after
  // buildFixture has committed.
  auto c = db::connect({url, {}, {}}, /*create=*/true);
  buildFixture(*c);
  return url;
}

void buildFixture(db::Connection& c) {
  schema::create(c);
  // Only ASCII letters are upper-cased, so for example "demo" becomes "DEMO". Any other bytes are
  // left as they are.
  std::string user = c.user();
  for (char& ch : user)
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');

  // Every insert and the later UPDATE run inside this one transaction, which is committed at the
  // end.
  schema::runScript(c, "BEGIN");
  {
    BulkInsert e(c, "TREVO_FIS.EMPRESA", {"codigo_empresa", "razao_social", "nome_fantasia", "cnpj", "cidade", "uf", "logotipo"});
    // Only company 1 gets a logo. The others store NULL.
    e.add({1, "Agropecuária Boa Vista Ltda", "Boa Vista", "11.222.333/0001-81", "Londrina", "PR", Value(db::Blob{fixtureLogoBmp()})});
    e.add({2, "Comércio Serra Azul S.A.", "Serra Azul", "22.333.444/0001-92", "Maringá", "PR", N()});
    e.add({3, "Laticínios Vale Verde Ltda", "Vale Verde", "33.444.555/0001-03", "Castro", "PR", N()});
    e.flush();

    BulkInsert ue(c, "TREVO.USUARIO_EMPRESA", {"usuario", "codigo_empresa"});
    ue.add({user, 1});
    ue.add({user, 2});
    ue.add({"OUTRO_USUARIO", 3});
    ue.flush();
    BulkInsert pt(c, "TREVO.PERMISSAO_TELA", {"usuario", "tela", "acao"});
    // The "*" screen and action grant this user every screen. OUTRO_USUARIO gets only PRINT on the
    // note report screen.
    pt.add({user, "*", "*"});
    pt.add({"OUTRO_USUARIO", "F_RELATORIO_NOTA_ENTRADA", "PRINT"});
    pt.flush();

    BulkInsert f(c, "TREVO_MAT.FORNECEDOR", {"codigo_fornecedor", "razao_social", "cgc", "cidade", "uf"});
    f.add({101, "COOPERATIVA AGRÍCOLA SÃO JOÃO", "12.345.678/0001-90", "Cascavel", "PR"});
    f.add({102, "DISTRIBUIDORA PARANÁ DE INSUMOS LTDA", "98.765.432/0001-10", "Ponta Grossa", "PR"});
    f.add({103, "FERRAGENS IRMÃOS OLIVEIRA ME", "45.678.901/0001-23", "Apucarana", "PR"});
    f.flush();

    BulkInsert pr(c, "TREVO_PEC.PROPRIEDADE_RURAL", {"id_propriedade_rural", "descricao", "municipio", "area_hectares"});
    pr.add({7, "FAZENDA SANTA RITA", "Tibagi", 312.5});
    pr.flush();

    BulkInsert cat(c, "TREVO_MAT.CATEGORIA_NOTA_ENTRADA", {"sequencial_categoria_entrada", "descricao", "devolucao"});
    cat.add({1, "COMPRA PARA INDUSTRIALIZAÇÃO", 0});
    cat.add({2, "COMPRA PARA USO E CONSUMO", 0});
    // Category 9 is the only one with devolucao set to 1, and invoice 8 uses it.
    cat.add({9, "DEVOLUÇÃO DE VENDA", 1});
    cat.flush();

    BulkInsert emp(c, "TREVO_GER.EMPENHO", {"codigo_empenho", "descricao"});
    emp.add({501, "MANUTENÇÃO DA FROTA"});
    emp.add({502, "INSUMOS AGRÍCOLAS SAFRA 2024"});
    emp.add({503, "OBRAS CIVIS"});
    emp.flush();

    BulkInsert mat(c, "TREVO_MAT.MATERIAL", {"codigo_material", "nome", "codigo_unidade_medida"});
    mat.add({10, "Motosserra a gasolina", "UN"});
    mat.add({20, "Serviço de manutenção", "SV"});
    mat.add({30, "Adubo NPK 10-10-10 saco 50 kg", "SC"});
    mat.flush();

    BulkInsert nat(c, "TREVO_MAT.NATUREZA_OPERACAO", {"codigo_natureza_operacao", "descricao"});
    nat.add({"1.101", "Compra para industrialização"});
    nat.add({"1.556", "Compra de material para uso ou consumo"});
    nat.flush();

    // seq, company, number, complement, series, supplier, property, category,
    // issued, entered, freight, total, origin, state, cost object, commitment
    BulkInsert n(c, "TREVO_MAT.NOTA_ENTRADA",
                 {"sequencial_nota_entrada", "codigo_empresa", "nota_entrada", "numero_complemento", "serie",
                  "codigo_fornecedor", "id_propriedade_rural", "sequencial_categoria_entrada", "data_emissao",
                  "data_entrada", "valor_frete", "valor_total", "origem", "situacao", "codigo_objeto_custo",
                  "codigo_empenho"});
    // The total of 1020 is item goods (50+75+100+757.5=982.5), plus IPI 12.5, plus surcharge 10,
    // minus discount 5, plus freight 20. It matches titles 1 and 2 at 510 each.
    n.add({1, 1, 1001, N(), "1", 101, N(), 1, D(2024, 1, 8), D(2024, 1, 10), 20.0, 1020.0, "M", "N", 7001, 501});
    n.add({2, 1, 1002, N(), "1", 102, N(), 2, D(2024, 1, 9), D(2024, 1, 10), 0.0, 250.0, "D", "N", N(), N()});
    n.add({3, 1, 1003, 2, "2", 101, N(), 1, D(2024, 1, 15), D(2024, 1, 15), 0.0, 300.0, "M", "N", N(), N()});
    // Invoice 4 is the only one with rural property 7. Its 500 is covered by 300 and 150 through
    // VENCIMENTOS_NOTA, plus title 5's own 50.
    n.add({4, 1, 1004, N(), "1", 103, 7, 2, D(2024, 1, 18), D(2024, 1, 20), 0.0, 500.0, "M", "N", N(), N()});
    // Left out of every listing, each for one reason.
    n.add({5, 1, 1005, N(), "1", 101, N(), 1, D(2024, 1, 12), D(2024, 1, 12), 0.0, 100.0, "M", "C", N(), 501});
    n.add({6, 1, 1006, N(), "1", 101, N(), 1, D(2024, 1, 12), D(2024, 1, 12), 0.0, 100.0, "M", "R", N(), 501});
    n.add({7, 1, 1007, N(), "1", 101, N(), 1, D(2024, 1, 12), D(2024, 1, 12), 0.0, 100.0, "T", "N", N(), 501});
    n.add({8, 1, 1008, N(), "1", 101, N(), 9, D(2024, 1, 12), D(2024, 1, 12), 0.0, 100.0, "M", "N", N(), 501});
    n.add({9, 1, 1009, N(), "1", 101, N(), 1, D(2024, 1, 12), D(2024, 1, 12), 0.0, 100.0, "M", "N", N(), 501});
    n.add({10, 3, 1010, N(), "1", 101, N(), 1, D(2024, 1, 12), D(2024, 1, 12), 0.0, 100.0, "M", "N", N(), 501});
    // Outside January 2024.
    n.add({11, 2, 2001, N(), "1", 102, N(), 1, D(2024, 2, 5), D(2024, 2, 5), 0.0, 10.0, "M", "N", N(), N()});
    n.add({12, 1, 999, N(), "1", 102, N(), 1, D(2023, 12, 31), D(2023, 12, 31), 0.0, 10.0, "M", "N", N(), N()});
    n.flush();

    // seq, invoice, nature, tax type, taxation type, rate, base, credited
    BulkInsert t(c, "TREVO_MAT.TRIBUTACAO_ENTRADA",
                 {"sequencial_tributacao_entrada", "sequencial_nota_entrada", "codigo_natureza_operacao",
                  "codigo_tipo_imposto", "codigo_tipo_tributacao", "aliquota", "base_calculo", "imposto_creditado"});
    // Credited amounts follow rate times base: 18% of 800 is 144, 10% of 125 is 12.5, and 1.65% of
    // 1000 is 16.5. The taxation-type-2 row credits 0.
    t.add({1, 1, "1.101", 1, 1, 18.0, 800.0, 144.0});
    t.add({2, 1, "1.101", 1, 2, 18.0, 150.0, 0.0});
    t.add({3, 1, "1.101", 2, 1, 10.0, 125.0, 12.5});
    t.add({4, 1, "1.101", 3, 3, 1.65, 1000.0, 16.5});
    t.add({5, 3, "1.556", 4, 1, 7.6, 100.0, 7.6});
    // A tax row with rate 0 and a NULL credited amount, on the tax type whose description is
    // blanked below.
    t.add({6, 3, "1.556", 6, 1, 0.0, 50.0, N()});
    t.add({7, 4, "1.556", 1, 1, 12.0, 500.0, 60.0});
    t.add({8, 4, "1.556", 2, 3, 0.0, 500.0, 0.0});
    // Gives each excluded invoice 5 to 10 one tax row, numbered 105 to 110, so those invoices have
    // data that a listing could show.
    for (int k = 5; k <= 10; ++k) t.add({100 + k, k, "1.101", 1, 1, 18.0, 100.0, 18.0});
    t.add({111, 11, "1.101", 1, 1, 18.0, 10.0, 1.8});
    t.flush();

    // seq, invoice, material, warehouse, qty, box qty, checked qty, unit,
    // goods, surcharge, IPI, discount
    BulkInsert i(c, "TREVO_MAT.ITEM_ENTRADA",
                 {"sequencial_item_entrada", "sequencial_nota_entrada", "codigo_material", "codigo_almoxarifado",
                  "quantidade", "quantidade_caixa", "quantidade_conferida", "valor_unitario", "valor_mercadoria",
                  "valor_acrescimo", "valor_ipi", "valor_desconto"});
    i.add({1, 1, 10, 1, 4.0, N(), 4.0, 12.5, 50.0, 0.0, 5.0, 0.0});
    i.add({2, 1, 10, 1, 6.0, 2.0, 6.0, 12.5, 75.0, 0.0, 7.5, 0.0});
    // A service line with quantity and unit value 0, but goods 100, surcharge 10 and discount 5.
    i.add({3, 1, 20, 1, 0.0, 0.0, 0.0, 0.0, 100.0, 10.0, 0.0, 5.0});
    // Material 999 has no MATERIAL row, and the checked quantity is NULL. 2 × 378.75 gives the
    // 757.5 goods value.
    i.add({4, 1, 999, 2, 2.0, N(), N(), 378.75, 757.5, 0.0, 0.0, 0.0});
    i.add({5, 3, 10, 1, 8.0, N(), 8.0, 12.5, 100.0, 0.0, 0.0, 0.0});
    i.add({6, 4, 30, 3, 10.0, 1.0, 10.0, 50.0, 500.0, 0.0, 0.0, 0.0});
    // One item per excluded invoice, numbered 105 to 110, for the same reason as their tax rows.
    for (int k = 5; k <= 10; ++k) i.add({100 + k, k, 10, 1, 1.0, N(), 1.0, 12.5, 100.0, 0.0, 0.0, 0.0});
    i.flush();

    BulkInsert b(c, "TREVO_FIS.BEM", {"codigo_bem", "descricao", "sequencial_item_entrada", "data_aquisicao", "valor_aquisicao"});
    // Assets hang off item 1 of invoice 1 and item 5 of invoice 3.
    b.add({9001, "Motosserra Stihl MS 250 nº série 4471", 1, D(2024, 1, 10), 55.0});
    b.add({9002, "Motosserra Stihl MS 250 nº série 5210", 5, D(2024, 1, 15), 100.0});
    b.flush();

    BulkInsert oc(c, "TREVO_MAT.OBJETO_CUSTO_ITEM_ENTRADA",
                  {"sequencial_objeto_custo_item", "sequencial_nota_entrada", "sequencial_item_entrada",
                   "codigo_objeto_custo", "codigo_empenho", "valor"});
    // Its 105 equals item 3's goods 100, plus surcharge 10, minus discount 5. It carries
    // commitment 501, as invoice 1 itself does.
    oc.add({1, 1, 3, 7001, 501, 105.0});
    // Cost objects 5 to 10 tie each excluded invoice's item to commitment 501.
    for (int k = 5; k <= 10; ++k) oc.add({k, k, 100 + k, 7001, 501, 100.0});
    oc.flush();

    // seq, company, supplier, invoice, document, instalment, issued, due,
    // value, paid on
    BulkInsert tp(c, "TREVO_FIN.TITULO_PAGAR",
                  {"sequencial_titulo_pagar", "codigo_empresa", "codigo_fornecedor", "sequencial_nota_entrada",
                   "numero_documento", "parcela", "data_emissao", "data_vencimento", "valor", "data_pagamento"});
    // The first instalment is paid and the second is open.
    tp.add({1, 1, 101, 1, "NF1001", 1, D(2024, 1, 10), D(2024, 2, 10), 510.0, D(2024, 2, 9)});
    tp.add({2, 1, 101, 1, "NF1001", 2, D(2024, 1, 10), D(2024, 3, 10), 510.0, N()});
    tp.add({3, 1, 101, 3, "NF1003", 1, D(2024, 1, 15), D(2024, 2, 15), 300.0, N()});
    // A title grouping several invoices: linked to invoice 4 only through
    // VENCIMENTOS_NOTA, for part of its value.
    tp.add({4, 1, 103, N(), "FAT-88", 1, D(2024, 1, 20), D(2024, 2, 20), 800.0, N()});
    tp.add({5, 1, 103, 4, "NF1004", 1, D(2024, 1, 20), D(2024, 3, 20), 50.0, N()});
    // Points at invoice 4 and is linked as well: it counts in the linked
    // branch only.
    tp.add({6, 1, 103, 4, "NF1004", 2, D(2024, 1, 20), D(2024, 4, 20), 150.0, N()});
    // Short of its invoice's total: an accounting inconsistency.
    tp.add({7, 1, 102, 2, "NF1002", 1, D(2024, 1, 10), D(2024, 2, 10), 200.0, N()});
    tp.flush();

    BulkInsert vn(c, "TREVO_MAT.VENCIMENTOS_NOTA", {"sequencial_nota_entrada", "sequencial_titulo_pagar", "valor_pago"});
    vn.add({4, 4, 300.0});
    vn.add({4, 6, 150.0});
    vn.flush();

    BulkInsert ct(c, "TREVO_FIN.CUSTO_TITULO_PAGAR", {"sequencial_custo_titulo", "sequencial_titulo_pagar", "codigo_empenho", "valor"});
    // Commitment 502 reaches invoice 3 through its own title. Commitment 503 sits on title 4,
    // which reaches invoice 4 only through VENCIMENTOS_NOTA.
    ct.add({1, 3, 502, 300.0});
    ct.add({2, 4, 503, 800.0});
    ct.flush();

    BulkInsert dv(c, "TREVO_VEN.DEVOLUCAO_CLIENTE", {"sequencial_devolucao", "sequencial_nota_entrada", "data_devolucao", "motivo"});
    // The customer return that keeps invoice 9 out of the listings.
    dv.add({1, 9, D(2024, 1, 13), "Mercadoria avariada"});
    dv.flush();
  }
  // A tax type without a description: the report names it from its code.
  c.run("UPDATE " + schema::tableName(c.dialect(), "TREVO_FIS.TIPO_IMPOSTO") +
            " SET descricao = NULL WHERE codigo_tipo_imposto = 4",
        {}, nullptr);
  schema::runScript(c, "COMMIT");
}

}  // namespace trevo::test
