-- Embedded database, version 1: tables, views and indexes.
-- SQLite has no schemas: SCHEMA.NAME lives as schema__name. Dates are ISO
-- text declared DATE, date-times ISO text declared TIMESTAMP; amounts REAL.
-- Every statement may run again on an existing database.

CREATE TABLE IF NOT EXISTS trevo__versao_esquema (
  versao      INTEGER PRIMARY KEY,
  aplicada_em TIMESTAMP NOT NULL
);

-- Settings of the database itself (never secrets in clear: the role
-- password is kept as a salted, iterated hash).
CREATE TABLE IF NOT EXISTS trevo__configuracao (
  nome  VARCHAR(60) PRIMARY KEY,
  valor VARCHAR(400)
);

-- Hand-off rows of the host. The embedded database serves one session, so
-- the plain table holds exactly that session's rows.
CREATE TABLE IF NOT EXISTS trevo__trevo_session (
  name    VARCHAR(100) NOT NULL,
  c_value VARCHAR(4000),
  n_value NUMERIC
);

CREATE TABLE IF NOT EXISTS trevo_fis__empresa (
  codigo_empresa INTEGER PRIMARY KEY,
  razao_social   VARCHAR(120) NOT NULL,
  nome_fantasia  VARCHAR(60),
  cnpj           VARCHAR(18),
  cidade         VARCHAR(60),
  uf             CHAR(2),
  logotipo       BLOB
);

-- Which companies a database user may see (user names in upper case).
CREATE TABLE IF NOT EXISTS trevo__usuario_empresa (
  usuario        VARCHAR(60) NOT NULL,
  codigo_empresa INTEGER NOT NULL REFERENCES trevo_fis__empresa (codigo_empresa),
  PRIMARY KEY (usuario, codigo_empresa)
);

-- Screen rights: '*' stands for every screen or every action.
CREATE TABLE IF NOT EXISTS trevo__permissao_tela (
  usuario VARCHAR(60) NOT NULL,
  tela    VARCHAR(100) NOT NULL,
  acao    VARCHAR(30) NOT NULL,
  PRIMARY KEY (usuario, tela, acao)
);

-- Wording of raw database messages: the first row (by sequencia) whose
-- trecho occurs in the message, compared without regard to case.
CREATE TABLE IF NOT EXISTS trevo__mensagem_erro (
  sequencia INTEGER PRIMARY KEY,
  trecho    VARCHAR(200) NOT NULL,
  mensagem  VARCHAR(400) NOT NULL
);

CREATE TABLE IF NOT EXISTS trevo_fis__tipo_imposto (
  codigo_tipo_imposto INTEGER PRIMARY KEY,
  descricao           VARCHAR(40)
);

CREATE TABLE IF NOT EXISTS trevo_mat__natureza_operacao (
  codigo_natureza_operacao VARCHAR(10) PRIMARY KEY,
  descricao                VARCHAR(120) NOT NULL
);

CREATE TABLE IF NOT EXISTS trevo_mat__fornecedor (
  codigo_fornecedor INTEGER PRIMARY KEY,
  razao_social      VARCHAR(120) NOT NULL,
  cgc               VARCHAR(18),
  cidade            VARCHAR(60),
  uf                CHAR(2)
);

CREATE TABLE IF NOT EXISTS trevo_pec__propriedade_rural (
  id_propriedade_rural INTEGER PRIMARY KEY,
  descricao            VARCHAR(120) NOT NULL,
  municipio            VARCHAR(60),
  area_hectares        REAL
);

CREATE TABLE IF NOT EXISTS trevo_mat__categoria_nota_entrada (
  sequencial_categoria_entrada INTEGER PRIMARY KEY,
  descricao                    VARCHAR(80) NOT NULL,
  devolucao                    INTEGER NOT NULL DEFAULT 0 CHECK (devolucao IN (0, 1))
);

CREATE TABLE IF NOT EXISTS trevo_ger__empenho (
  codigo_empenho INTEGER PRIMARY KEY,
  descricao      VARCHAR(120) NOT NULL
);

CREATE TABLE IF NOT EXISTS trevo_mat__material (
  codigo_material       INTEGER PRIMARY KEY,
  nome                  VARCHAR(120) NOT NULL,
  codigo_unidade_medida VARCHAR(6) NOT NULL
);

-- ORIGEM: 'M' materials, 'D' direct purchase, others come from other areas.
-- SITUACAO: 'N' normal, 'C' cancelled, 'R' returned.
CREATE TABLE IF NOT EXISTS trevo_mat__nota_entrada (
  sequencial_nota_entrada      INTEGER PRIMARY KEY,
  codigo_empresa               INTEGER NOT NULL REFERENCES trevo_fis__empresa (codigo_empresa),
  nota_entrada                 INTEGER NOT NULL,
  numero_complemento           INTEGER,
  serie                        VARCHAR(5),
  codigo_fornecedor            INTEGER NOT NULL REFERENCES trevo_mat__fornecedor (codigo_fornecedor),
  id_propriedade_rural         INTEGER REFERENCES trevo_pec__propriedade_rural (id_propriedade_rural),
  sequencial_categoria_entrada INTEGER NOT NULL REFERENCES trevo_mat__categoria_nota_entrada (sequencial_categoria_entrada),
  data_emissao                 DATE NOT NULL,
  data_entrada                 DATE NOT NULL,
  valor_frete                  REAL NOT NULL DEFAULT 0,
  valor_total                  REAL NOT NULL DEFAULT 0,
  origem                       CHAR(1) NOT NULL DEFAULT 'M',
  situacao                     CHAR(1) NOT NULL DEFAULT 'N',
  codigo_objeto_custo          INTEGER,
  codigo_empenho               INTEGER REFERENCES trevo_ger__empenho (codigo_empenho)
);
CREATE INDEX IF NOT EXISTS trevo_mat__nota_entrada_data ON trevo_mat__nota_entrada (data_entrada, codigo_empresa);
CREATE INDEX IF NOT EXISTS trevo_mat__nota_entrada_numero ON trevo_mat__nota_entrada (nota_entrada);
CREATE INDEX IF NOT EXISTS trevo_mat__nota_entrada_fornecedor ON trevo_mat__nota_entrada (codigo_fornecedor, data_entrada);
CREATE INDEX IF NOT EXISTS trevo_mat__nota_entrada_categoria ON trevo_mat__nota_entrada (sequencial_categoria_entrada);

-- CODIGO_TIPO_TRIBUTACAO: 1 taxed with credit, 2 exempt, 3 other.
CREATE TABLE IF NOT EXISTS trevo_mat__tributacao_entrada (
  sequencial_tributacao_entrada INTEGER PRIMARY KEY,
  sequencial_nota_entrada       INTEGER NOT NULL REFERENCES trevo_mat__nota_entrada (sequencial_nota_entrada),
  codigo_natureza_operacao      VARCHAR(10) NOT NULL REFERENCES trevo_mat__natureza_operacao (codigo_natureza_operacao),
  codigo_tipo_imposto           INTEGER NOT NULL,
  codigo_tipo_tributacao        INTEGER NOT NULL CHECK (codigo_tipo_tributacao IN (1, 2, 3)),
  aliquota                      REAL,
  base_calculo                  REAL,
  imposto_creditado             REAL
);
CREATE INDEX IF NOT EXISTS trevo_mat__tributacao_entrada_nota ON trevo_mat__tributacao_entrada (sequencial_nota_entrada);

-- No foreign key to the material: an item may name a material that is
-- missing from the catalogue, and the report still lists it.
CREATE TABLE IF NOT EXISTS trevo_mat__item_entrada (
  sequencial_item_entrada INTEGER PRIMARY KEY,
  sequencial_nota_entrada INTEGER NOT NULL REFERENCES trevo_mat__nota_entrada (sequencial_nota_entrada),
  codigo_material         INTEGER NOT NULL,
  codigo_almoxarifado     INTEGER NOT NULL,
  quantidade              REAL NOT NULL DEFAULT 0,
  quantidade_caixa        REAL,
  quantidade_conferida    REAL,
  valor_unitario          REAL NOT NULL DEFAULT 0,
  valor_mercadoria        REAL NOT NULL DEFAULT 0,
  valor_acrescimo         REAL NOT NULL DEFAULT 0,
  valor_ipi               REAL NOT NULL DEFAULT 0,
  valor_desconto          REAL NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS trevo_mat__item_entrada_nota ON trevo_mat__item_entrada (sequencial_nota_entrada);
CREATE INDEX IF NOT EXISTS trevo_mat__item_entrada_material ON trevo_mat__item_entrada (codigo_material, codigo_almoxarifado);

CREATE TABLE IF NOT EXISTS trevo_mat__objeto_custo_item_entrada (
  sequencial_objeto_custo_item INTEGER PRIMARY KEY,
  sequencial_nota_entrada      INTEGER NOT NULL REFERENCES trevo_mat__nota_entrada (sequencial_nota_entrada),
  sequencial_item_entrada      INTEGER REFERENCES trevo_mat__item_entrada (sequencial_item_entrada),
  codigo_objeto_custo          INTEGER NOT NULL,
  codigo_empenho               INTEGER REFERENCES trevo_ger__empenho (codigo_empenho),
  valor                        REAL NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS trevo_mat__objeto_custo_item_entrada_nota ON trevo_mat__objeto_custo_item_entrada (sequencial_nota_entrada, codigo_empenho);

CREATE TABLE IF NOT EXISTS trevo_fis__bem (
  codigo_bem              INTEGER PRIMARY KEY,
  descricao               VARCHAR(200) NOT NULL,
  sequencial_item_entrada INTEGER REFERENCES trevo_mat__item_entrada (sequencial_item_entrada),
  data_aquisicao          DATE,
  valor_aquisicao         REAL
);
CREATE INDEX IF NOT EXISTS trevo_fis__bem_item ON trevo_fis__bem (sequencial_item_entrada);

-- A payable title may point at its invoice itself, or be linked to one or
-- more invoices through trevo_mat__vencimentos_nota (a title paying several).
CREATE TABLE IF NOT EXISTS trevo_fin__titulo_pagar (
  sequencial_titulo_pagar INTEGER PRIMARY KEY,
  codigo_empresa          INTEGER NOT NULL REFERENCES trevo_fis__empresa (codigo_empresa),
  codigo_fornecedor       INTEGER NOT NULL REFERENCES trevo_mat__fornecedor (codigo_fornecedor),
  sequencial_nota_entrada INTEGER REFERENCES trevo_mat__nota_entrada (sequencial_nota_entrada),
  numero_documento        VARCHAR(30) NOT NULL,
  parcela                 INTEGER NOT NULL DEFAULT 1,
  data_emissao            DATE NOT NULL,
  data_vencimento         DATE NOT NULL,
  valor                   REAL NOT NULL,
  data_pagamento          DATE
);
CREATE INDEX IF NOT EXISTS trevo_fin__titulo_pagar_nota ON trevo_fin__titulo_pagar (sequencial_nota_entrada);

CREATE TABLE IF NOT EXISTS trevo_fin__custo_titulo_pagar (
  sequencial_custo_titulo INTEGER PRIMARY KEY,
  sequencial_titulo_pagar INTEGER NOT NULL REFERENCES trevo_fin__titulo_pagar (sequencial_titulo_pagar),
  codigo_empenho          INTEGER REFERENCES trevo_ger__empenho (codigo_empenho),
  valor                   REAL NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS trevo_fin__custo_titulo_pagar_titulo ON trevo_fin__custo_titulo_pagar (sequencial_titulo_pagar, codigo_empenho);

CREATE TABLE IF NOT EXISTS trevo_mat__vencimentos_nota (
  sequencial_nota_entrada INTEGER NOT NULL REFERENCES trevo_mat__nota_entrada (sequencial_nota_entrada),
  sequencial_titulo_pagar INTEGER NOT NULL REFERENCES trevo_fin__titulo_pagar (sequencial_titulo_pagar),
  valor_pago              REAL NOT NULL,
  PRIMARY KEY (sequencial_nota_entrada, sequencial_titulo_pagar)
);
CREATE INDEX IF NOT EXISTS trevo_mat__vencimentos_nota_titulo ON trevo_mat__vencimentos_nota (sequencial_titulo_pagar);

CREATE TABLE IF NOT EXISTS trevo_ven__devolucao_cliente (
  sequencial_devolucao    INTEGER PRIMARY KEY,
  sequencial_nota_entrada INTEGER NOT NULL REFERENCES trevo_mat__nota_entrada (sequencial_nota_entrada),
  data_devolucao          DATE NOT NULL,
  motivo                  VARCHAR(200)
);
CREATE INDEX IF NOT EXISTS trevo_ven__devolucao_cliente_nota ON trevo_ven__devolucao_cliente (sequencial_nota_entrada);

CREATE TABLE IF NOT EXISTS trevo_fis__inconsistencia_contabilizacao (
  codigo_empresa INTEGER NOT NULL,
  data           DATE,
  chave          INTEGER,
  especie        VARCHAR(60),
  documento      VARCHAR(60),
  descricao_erro VARCHAR(4000)
);

-- Views. trevo__usuario() is the connected user, upper-cased (a function of
-- the driver, like the other server objects).
CREATE VIEW IF NOT EXISTS trevo__empresas_permitidas AS
  SELECT codigo_empresa FROM trevo__usuario_empresa WHERE usuario = trevo__usuario();

CREATE VIEW IF NOT EXISTS trevo_fin__v_titulo_pagar AS
  SELECT t.sequencial_titulo_pagar,
         t.sequencial_nota_entrada,
         t.codigo_empresa,
         t.codigo_fornecedor,
         t.numero_documento,
         t.parcela,
         t.data_emissao,
         t.data_vencimento,
         t.valor,
         t.data_pagamento,
         CASE WHEN t.data_pagamento IS NULL THEN 'ABERTO' ELSE 'PAGO' END AS situacao
    FROM trevo_fin__titulo_pagar t;
