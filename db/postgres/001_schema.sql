-- PostgreSQL, version 1: schemas, tables, session-scoped tables and views.
-- Runs after 00_compat.sql. Every statement may run again on an existing
-- database. Names are unquoted, so the Oracle names fold to lower case.

CREATE SCHEMA IF NOT EXISTS trevo;
CREATE SCHEMA IF NOT EXISTS trevo_mat;
CREATE SCHEMA IF NOT EXISTS trevo_fis;
CREATE SCHEMA IF NOT EXISTS trevo_fin;
CREATE SCHEMA IF NOT EXISTS trevo_ger;
CREATE SCHEMA IF NOT EXISTS trevo_pec;
CREATE SCHEMA IF NOT EXISTS trevo_ven;

CREATE TABLE IF NOT EXISTS trevo.versao_esquema (
  versao      integer PRIMARY KEY,
  aplicada_em timestamp(0) NOT NULL
);

-- Settings of the database itself; secrets only as hashes. Readable by the
-- schema owner alone.
CREATE TABLE IF NOT EXISTS trevo.configuracao (
  nome  varchar(60) PRIMARY KEY,
  valor varchar(400)
);

-- Identifies one connection for its whole life: the backend id plus a random
-- token drawn on first use and kept in a setting of the connection. A later
-- connection that gets the same backend id draws another token, so it never
-- sees an ended connection's rows; the token of another live connection
-- cannot be read (the base tables are closed to users), so it cannot be
-- borrowed either. It does not depend on the current role, so SET ROLE
-- keeps the session's rows.
CREATE OR REPLACE FUNCTION trevo.sessao_atual() RETURNS text
LANGUAGE plpgsql STABLE AS $$
DECLARE
  v_sessao text := current_setting('trevo.sessao', true);
BEGIN
  IF v_sessao IS NULL OR v_sessao = '' THEN
    v_sessao := pg_backend_pid()::text || '@' || gen_random_uuid()::text;
    PERFORM set_config('trevo.sessao', v_sessao, false);
  END IF;
  RETURN v_sessao;
END
$$;

-- Session-scoped tables: the rows live in a base table keyed by the session,
-- and the name the module uses is an updatable view of the current
-- session's rows. Inserts through the view take the session by default.
CREATE TABLE IF NOT EXISTS trevo.trevo_session_dados (
  sessao  text NOT NULL DEFAULT trevo.sessao_atual(),
  name    varchar(100) NOT NULL,
  c_value varchar(4000),
  n_value numeric
);
CREATE INDEX IF NOT EXISTS trevo_session_dados_sessao ON trevo.trevo_session_dados (sessao);
CREATE OR REPLACE VIEW trevo.trevo_session AS
  SELECT name, c_value, n_value
    FROM trevo.trevo_session_dados
   WHERE sessao = trevo.sessao_atual();

CREATE TABLE IF NOT EXISTS trevo_fis.empresa (
  codigo_empresa integer PRIMARY KEY,
  razao_social   varchar(120) NOT NULL,
  nome_fantasia  varchar(60),
  cnpj           varchar(18),
  cidade         varchar(60),
  uf             char(2),
  logotipo       bytea
);

CREATE TABLE IF NOT EXISTS trevo.usuario_empresa (
  usuario        varchar(60) NOT NULL,
  codigo_empresa integer NOT NULL REFERENCES trevo_fis.empresa (codigo_empresa),
  PRIMARY KEY (usuario, codigo_empresa)
);

CREATE TABLE IF NOT EXISTS trevo.permissao_tela (
  usuario varchar(60) NOT NULL,
  tela    varchar(100) NOT NULL,
  acao    varchar(30) NOT NULL,
  PRIMARY KEY (usuario, tela, acao)
);

CREATE TABLE IF NOT EXISTS trevo.mensagem_erro (
  sequencia integer PRIMARY KEY,
  trecho    varchar(200) NOT NULL,
  mensagem  varchar(400) NOT NULL
);

CREATE TABLE IF NOT EXISTS trevo_fis.tipo_imposto (
  codigo_tipo_imposto integer PRIMARY KEY,
  descricao           varchar(40)
);

CREATE TABLE IF NOT EXISTS trevo_mat.natureza_operacao (
  codigo_natureza_operacao varchar(10) PRIMARY KEY,
  descricao                varchar(120) NOT NULL
);

CREATE TABLE IF NOT EXISTS trevo_mat.fornecedor (
  codigo_fornecedor integer PRIMARY KEY,
  razao_social      varchar(120) NOT NULL,
  cgc               varchar(18),
  cidade            varchar(60),
  uf                char(2)
);

CREATE TABLE IF NOT EXISTS trevo_pec.propriedade_rural (
  id_propriedade_rural integer PRIMARY KEY,
  descricao            varchar(120) NOT NULL,
  municipio            varchar(60),
  area_hectares        numeric(12, 2)
);

CREATE TABLE IF NOT EXISTS trevo_mat.categoria_nota_entrada (
  sequencial_categoria_entrada integer PRIMARY KEY,
  descricao                    varchar(80) NOT NULL,
  devolucao                    integer NOT NULL DEFAULT 0 CHECK (devolucao IN (0, 1))
);

CREATE TABLE IF NOT EXISTS trevo_ger.empenho (
  codigo_empenho integer PRIMARY KEY,
  descricao      varchar(120) NOT NULL
);

CREATE TABLE IF NOT EXISTS trevo_mat.material (
  codigo_material       integer PRIMARY KEY,
  nome                  varchar(120) NOT NULL,
  codigo_unidade_medida varchar(6) NOT NULL
);

CREATE TABLE IF NOT EXISTS trevo_mat.nota_entrada (
  sequencial_nota_entrada      integer PRIMARY KEY,
  codigo_empresa               integer NOT NULL REFERENCES trevo_fis.empresa (codigo_empresa),
  nota_entrada                 integer NOT NULL,
  numero_complemento           integer,
  serie                        varchar(5),
  codigo_fornecedor            integer NOT NULL REFERENCES trevo_mat.fornecedor (codigo_fornecedor),
  id_propriedade_rural         integer REFERENCES trevo_pec.propriedade_rural (id_propriedade_rural),
  sequencial_categoria_entrada integer NOT NULL REFERENCES trevo_mat.categoria_nota_entrada (sequencial_categoria_entrada),
  data_emissao                 date NOT NULL,
  data_entrada                 date NOT NULL,
  valor_frete                  numeric(15, 2) NOT NULL DEFAULT 0,
  valor_total                  numeric(15, 2) NOT NULL DEFAULT 0,
  origem                       char(1) NOT NULL DEFAULT 'M',
  situacao                     char(1) NOT NULL DEFAULT 'N',
  codigo_objeto_custo          integer,
  codigo_empenho               integer REFERENCES trevo_ger.empenho (codigo_empenho)
);
CREATE INDEX IF NOT EXISTS nota_entrada_data ON trevo_mat.nota_entrada (data_entrada, codigo_empresa);
CREATE INDEX IF NOT EXISTS nota_entrada_numero ON trevo_mat.nota_entrada (nota_entrada);
CREATE INDEX IF NOT EXISTS nota_entrada_fornecedor ON trevo_mat.nota_entrada (codigo_fornecedor, data_entrada);
CREATE INDEX IF NOT EXISTS nota_entrada_categoria ON trevo_mat.nota_entrada (sequencial_categoria_entrada);

CREATE TABLE IF NOT EXISTS trevo_mat.tributacao_entrada (
  sequencial_tributacao_entrada integer PRIMARY KEY,
  sequencial_nota_entrada       integer NOT NULL REFERENCES trevo_mat.nota_entrada (sequencial_nota_entrada),
  codigo_natureza_operacao      varchar(10) NOT NULL REFERENCES trevo_mat.natureza_operacao (codigo_natureza_operacao),
  codigo_tipo_imposto           integer NOT NULL,
  codigo_tipo_tributacao        integer NOT NULL CHECK (codigo_tipo_tributacao IN (1, 2, 3)),
  aliquota                      numeric(7, 4),
  base_calculo                  numeric(15, 2),
  imposto_creditado             numeric(15, 2)
);
CREATE INDEX IF NOT EXISTS tributacao_entrada_nota ON trevo_mat.tributacao_entrada (sequencial_nota_entrada);

-- No foreign key to the material: an item may name a material that is
-- missing from the catalogue, and the report still lists it.
CREATE TABLE IF NOT EXISTS trevo_mat.item_entrada (
  sequencial_item_entrada integer PRIMARY KEY,
  sequencial_nota_entrada integer NOT NULL REFERENCES trevo_mat.nota_entrada (sequencial_nota_entrada),
  codigo_material         integer NOT NULL,
  codigo_almoxarifado     integer NOT NULL,
  quantidade              numeric(15, 4) NOT NULL DEFAULT 0,
  quantidade_caixa        numeric(15, 4),
  quantidade_conferida    numeric(15, 4),
  valor_unitario          numeric(18, 6) NOT NULL DEFAULT 0,
  valor_mercadoria        numeric(15, 2) NOT NULL DEFAULT 0,
  valor_acrescimo         numeric(15, 2) NOT NULL DEFAULT 0,
  valor_ipi               numeric(15, 2) NOT NULL DEFAULT 0,
  valor_desconto          numeric(15, 2) NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS item_entrada_nota ON trevo_mat.item_entrada (sequencial_nota_entrada);
CREATE INDEX IF NOT EXISTS item_entrada_material ON trevo_mat.item_entrada (codigo_material, codigo_almoxarifado);

CREATE TABLE IF NOT EXISTS trevo_mat.objeto_custo_item_entrada (
  sequencial_objeto_custo_item integer PRIMARY KEY,
  sequencial_nota_entrada      integer NOT NULL REFERENCES trevo_mat.nota_entrada (sequencial_nota_entrada),
  sequencial_item_entrada      integer REFERENCES trevo_mat.item_entrada (sequencial_item_entrada),
  codigo_objeto_custo          integer NOT NULL,
  codigo_empenho               integer REFERENCES trevo_ger.empenho (codigo_empenho),
  valor                        numeric(15, 2) NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS objeto_custo_item_entrada_nota ON trevo_mat.objeto_custo_item_entrada (sequencial_nota_entrada, codigo_empenho);

CREATE TABLE IF NOT EXISTS trevo_fis.bem (
  codigo_bem              integer PRIMARY KEY,
  descricao               varchar(200) NOT NULL,
  sequencial_item_entrada integer REFERENCES trevo_mat.item_entrada (sequencial_item_entrada),
  data_aquisicao          date,
  valor_aquisicao         numeric(15, 2)
);
CREATE INDEX IF NOT EXISTS bem_item ON trevo_fis.bem (sequencial_item_entrada);

CREATE TABLE IF NOT EXISTS trevo_fin.titulo_pagar (
  sequencial_titulo_pagar integer PRIMARY KEY,
  codigo_empresa          integer NOT NULL REFERENCES trevo_fis.empresa (codigo_empresa),
  codigo_fornecedor       integer NOT NULL REFERENCES trevo_mat.fornecedor (codigo_fornecedor),
  sequencial_nota_entrada integer REFERENCES trevo_mat.nota_entrada (sequencial_nota_entrada),
  numero_documento        varchar(30) NOT NULL,
  parcela                 integer NOT NULL DEFAULT 1,
  data_emissao            date NOT NULL,
  data_vencimento         date NOT NULL,
  valor                   numeric(15, 2) NOT NULL,
  data_pagamento          date
);
CREATE INDEX IF NOT EXISTS titulo_pagar_nota ON trevo_fin.titulo_pagar (sequencial_nota_entrada);

CREATE TABLE IF NOT EXISTS trevo_fin.custo_titulo_pagar (
  sequencial_custo_titulo integer PRIMARY KEY,
  sequencial_titulo_pagar integer NOT NULL REFERENCES trevo_fin.titulo_pagar (sequencial_titulo_pagar),
  codigo_empenho          integer REFERENCES trevo_ger.empenho (codigo_empenho),
  valor                   numeric(15, 2) NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS custo_titulo_pagar_titulo ON trevo_fin.custo_titulo_pagar (sequencial_titulo_pagar, codigo_empenho);

CREATE TABLE IF NOT EXISTS trevo_mat.vencimentos_nota (
  sequencial_nota_entrada integer NOT NULL REFERENCES trevo_mat.nota_entrada (sequencial_nota_entrada),
  sequencial_titulo_pagar integer NOT NULL REFERENCES trevo_fin.titulo_pagar (sequencial_titulo_pagar),
  valor_pago              numeric(15, 2) NOT NULL,
  PRIMARY KEY (sequencial_nota_entrada, sequencial_titulo_pagar)
);
CREATE INDEX IF NOT EXISTS vencimentos_nota_titulo ON trevo_mat.vencimentos_nota (sequencial_titulo_pagar);

CREATE TABLE IF NOT EXISTS trevo_ven.devolucao_cliente (
  sequencial_devolucao    integer PRIMARY KEY,
  sequencial_nota_entrada integer NOT NULL REFERENCES trevo_mat.nota_entrada (sequencial_nota_entrada),
  data_devolucao          date NOT NULL,
  motivo                  varchar(200)
);
CREATE INDEX IF NOT EXISTS devolucao_cliente_nota ON trevo_ven.devolucao_cliente (sequencial_nota_entrada);

-- The accounting check works per session: each connection sees, records and
-- clears only its own findings.
CREATE TABLE IF NOT EXISTS trevo_fis.inconsistencia_contabilizacao_dados (
  sessao         text NOT NULL DEFAULT trevo.sessao_atual(),
  codigo_empresa integer NOT NULL,
  data           date,
  chave          integer,
  especie        varchar(60),
  documento      varchar(60),
  descricao_erro varchar(4000)
);
CREATE INDEX IF NOT EXISTS inconsistencia_contabilizacao_sessao ON trevo_fis.inconsistencia_contabilizacao_dados (sessao);
CREATE OR REPLACE VIEW trevo_fis.inconsistencia_contabilizacao AS
  SELECT codigo_empresa, data, chave, especie, documento, descricao_erro
    FROM trevo_fis.inconsistencia_contabilizacao_dados
   WHERE sessao = trevo.sessao_atual();

CREATE OR REPLACE VIEW trevo.empresas_permitidas AS
  SELECT codigo_empresa FROM trevo.usuario_empresa WHERE usuario = upper(session_user::text);

CREATE OR REPLACE VIEW trevo_fin.v_titulo_pagar AS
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
         CASE WHEN t.data_pagamento IS NULL THEN 'ABERTO' ELSE 'PAGO' END::varchar(6) AS situacao
    FROM trevo_fin.titulo_pagar t;
