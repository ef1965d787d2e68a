-- PostgreSQL, version 3: the server objects the module calls by name, the
-- application role and its rights. Package members SCHEMA.PKG.MEMBER are
-- functions SCHEMA.PKG__MEMBER; procedures are functions returning void.
-- The inner working of each object is described in db/README.md.

CREATE EXTENSION IF NOT EXISTS pgcrypto;

-- Session date form: dd/mm/yyyy wherever a date turns into text.
CREATE OR REPLACE FUNCTION trevo.set_nls_parameters() RETURNS void
LANGUAGE plpgsql AS $$
BEGIN
  PERFORM set_config('DateStyle', 'SQL, DMY', false);
END
$$;

-- The session's current company lives in a setting of the connection, so it
-- dies with it and no other connection sees it.
CREATE OR REPLACE FUNCTION trevo.pkg_trevo__set_empresa(p_empresa double precision) RETURNS void
LANGUAGE plpgsql AS $$
BEGIN
  PERFORM set_config('trevo.empresa', coalesce(p_empresa::text, ''), false);
END
$$;

CREATE OR REPLACE FUNCTION trevo.pkg_trevo__get_empresa() RETURNS numeric
LANGUAGE sql STABLE AS $$
  SELECT nullif(current_setting('trevo.empresa', true), '')::numeric
$$;

CREATE OR REPLACE FUNCTION trevo.permissao_empresa(p_codigo double precision) RETURNS integer
LANGUAGE sql STABLE AS $$
  SELECT CASE WHEN EXISTS (SELECT 1 FROM trevo.empresas_permitidas e WHERE e.codigo_empresa = p_codigo)
              THEN 1 ELSE 0 END
$$;

-- "May the connected user use this action on this screen": 1 or 0.
CREATE OR REPLACE FUNCTION trevo.permite_acesso(p_acao text, p_tela text) RETURNS integer
LANGUAGE sql STABLE AS $$
  SELECT CASE WHEN EXISTS (
           SELECT 1 FROM trevo.permissao_tela p
            WHERE p.usuario = upper(session_user::text)
              AND (p.tela = '*' OR upper(p.tela) = upper(p_tela))
              AND (p.acao = '*' OR upper(p.acao) = upper(p_acao)))
         THEN 1 ELSE 0 END
$$;

-- Cost of an invoice to the company: goods, surcharges, IPI and freight,
-- less discounts and less every tax the invoice lets the company credit.
CREATE OR REPLACE FUNCTION trevo_mat.custo_total_nota(p_seq double precision) RETURNS numeric
LANGUAGE sql STABLE AS $$
  SELECT n.valor_frete
         + coalesce((SELECT sum(i.valor_mercadoria + i.valor_acrescimo + i.valor_ipi - i.valor_desconto)
                       FROM trevo_mat.item_entrada i
                      WHERE i.sequencial_nota_entrada = n.sequencial_nota_entrada), 0)
         - coalesce((SELECT sum(t.imposto_creditado)
                       FROM trevo_mat.tributacao_entrada t
                      WHERE t.sequencial_nota_entrada = n.sequencial_nota_entrada
                        AND t.codigo_tipo_tributacao = 1), 0)
    FROM trevo_mat.nota_entrada n
   WHERE n.sequencial_nota_entrada = p_seq::integer
$$;

-- The user's wording of a raw database message. A message raised by our own
-- server code (ORA-20000 to ORA-20999) is already worded for the user: its
-- text is shown as it stands. Otherwise the first matching pattern wins, and
-- an unknown message comes back unchanged. Runs with the owner's rights so
-- that a failure of rights can itself be worded.
CREATE OR REPLACE FUNCTION trevo.pkg_erro__mensagem_erro(p_texto text) RETURNS text
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  v_proprio text;
  v_mensagem text;
BEGIN
  IF p_texto IS NULL THEN
    RETURN NULL;
  END IF;
  v_proprio := substring(p_texto FROM 'ORA-20[0-9]{3}: ([^' || chr(10) || ']*)');
  IF v_proprio IS NOT NULL AND v_proprio <> '' THEN
    RETURN v_proprio;
  END IF;
  SELECT m.mensagem INTO v_mensagem
    FROM trevo.mensagem_erro m
   WHERE strpos(lower(p_texto), lower(m.trecho)) > 0
   ORDER BY m.sequencia
   LIMIT 1;
  RETURN coalesce(v_mensagem, p_texto);
END
$$;

CREATE OR REPLACE FUNCTION trevo.formata_valor(p_valor numeric) RETURNS text
LANGUAGE sql IMMUTABLE AS $$
  SELECT replace(to_char(round(p_valor, 2), 'FM999999999990.00'), '.', ',')
$$;

-- Records the findings of the accounting check for the current company (for
-- every company the user may see when none is chosen), replacing the
-- session's previous findings:
--   * an invoice whose item lines plus freight differ from its total;
--   * an invoice whose payable titles differ from its total.
CREATE OR REPLACE FUNCTION trevo_fis.pkg_inconsistencia_contabil__grava_inconsistencia() RETURNS void
LANGUAGE plpgsql AS $$
DECLARE
  v_empresa numeric := trevo.pkg_trevo__get_empresa();
BEGIN
  DELETE FROM trevo_fis.inconsistencia_contabilizacao;

  INSERT INTO trevo_fis.inconsistencia_contabilizacao
         (codigo_empresa, data, chave, especie, documento, descricao_erro)
  SELECT n.codigo_empresa, n.data_entrada, n.sequencial_nota_entrada, 'NOTA ENTRADA',
         n.nota_entrada || coalesce('/' || n.serie, ''),
         'Soma dos itens mais frete (' || trevo.formata_valor(i.soma + n.valor_frete)
           || ') difere do valor total da nota (' || trevo.formata_valor(n.valor_total) || ').'
    FROM trevo_mat.nota_entrada n
    JOIN (SELECT sequencial_nota_entrada,
                 sum(valor_mercadoria + valor_acrescimo + valor_ipi - valor_desconto) soma
            FROM trevo_mat.item_entrada GROUP BY sequencial_nota_entrada) i
      ON i.sequencial_nota_entrada = n.sequencial_nota_entrada
   WHERE n.situacao NOT IN ('C', 'R')
     AND round(i.soma + n.valor_frete, 2) <> round(n.valor_total, 2)
     AND (n.codigo_empresa = v_empresa
          OR (coalesce(v_empresa, 0) = 0
              AND n.codigo_empresa IN (SELECT codigo_empresa FROM trevo.empresas_permitidas)));

  INSERT INTO trevo_fis.inconsistencia_contabilizacao
         (codigo_empresa, data, chave, especie, documento, descricao_erro)
  SELECT n.codigo_empresa, n.data_entrada, n.sequencial_nota_entrada, 'TITULO A PAGAR',
         n.nota_entrada || coalesce('/' || n.serie, ''),
         'Soma dos títulos a pagar (' || trevo.formata_valor(t.soma)
           || ') difere do valor total da nota (' || trevo.formata_valor(n.valor_total) || ').'
    FROM trevo_mat.nota_entrada n
    JOIN (SELECT x.sequencial_nota_entrada, sum(x.valor) soma
            FROM (SELECT tp.sequencial_nota_entrada, tp.valor
                    FROM trevo_fin.titulo_pagar tp
                   WHERE tp.sequencial_nota_entrada IS NOT NULL
                     AND NOT EXISTS (SELECT 1 FROM trevo_mat.vencimentos_nota v
                                      WHERE v.sequencial_titulo_pagar = tp.sequencial_titulo_pagar)
                  UNION ALL
                  SELECT v.sequencial_nota_entrada, v.valor_pago
                    FROM trevo_mat.vencimentos_nota v) x
           GROUP BY x.sequencial_nota_entrada) t
      ON t.sequencial_nota_entrada = n.sequencial_nota_entrada
   WHERE n.situacao NOT IN ('C', 'R')
     AND round(t.soma, 2) <> round(n.valor_total, 2)
     AND (n.codigo_empresa = v_empresa
          OR (coalesce(v_empresa, 0) = 0
              AND n.codigo_empresa IN (SELECT codigo_empresa FROM trevo.empresas_permitidas)));
END
$$;

CREATE OR REPLACE FUNCTION trevo_fis.pkg_inconsistencia_contabil__zera_inconsistencia() RETURNS void
LANGUAGE plpgsql AS $$
BEGIN
  DELETE FROM trevo_fis.inconsistencia_contabilizacao;
END
$$;

-- Role password: stored as a bcrypt hash under SENHA_ROLE_<ROLE>; only the
-- schema owner may set it.
CREATE OR REPLACE FUNCTION trevo.define_senha_role(p_role text, p_senha text) RETURNS void
LANGUAGE plpgsql SET search_path = pg_catalog, public, pg_temp AS $$
BEGIN
  IF p_senha IS NULL OR p_senha = '' THEN
    RAISE EXCEPTION 'ORA-20001: A senha da função de acesso não pode ser vazia.';
  END IF;
  INSERT INTO trevo.configuracao (nome, valor)
  VALUES ('SENHA_ROLE_' || upper(p_role), crypt(p_senha, gen_salt('bf', 8)))
  ON CONFLICT (nome) DO UPDATE SET valor = excluded.valor;
END
$$;

-- Checks the role password. The caller then runs SET ROLE itself (a
-- function with the owner's rights may not change the session's role).
-- Also sweeps the session rows left by connections that have ended.
CREATE OR REPLACE FUNCTION trevo.enable_role(p_role text, p_senha text) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, public, pg_temp AS $$
DECLARE
  v_hash text;
BEGIN
  SELECT c.valor INTO v_hash FROM trevo.configuracao c WHERE c.nome = 'SENHA_ROLE_' || upper(p_role);
  IF v_hash IS NULL OR p_senha IS NULL OR crypt(p_senha, v_hash) <> v_hash THEN
    RAISE EXCEPTION 'ORA-01979: missing or invalid password for role ''%''', upper(p_role)
      USING ERRCODE = '28P01';
  END IF;
  DELETE FROM trevo.trevo_session_dados d
   WHERE split_part(d.sessao, '@', 1)::integer NOT IN (SELECT a.pid FROM pg_stat_activity a WHERE a.pid IS NOT NULL)
      OR (split_part(d.sessao, '@', 1)::integer = pg_backend_pid() AND d.sessao <> trevo.sessao_atual());
  DELETE FROM trevo_fis.inconsistencia_contabilizacao_dados d
   WHERE split_part(d.sessao, '@', 1)::integer NOT IN (SELECT a.pid FROM pg_stat_activity a WHERE a.pid IS NOT NULL)
      OR (split_part(d.sessao, '@', 1)::integer = pg_backend_pid() AND d.sessao <> trevo.sessao_atual());
END
$$;

-- The application role. Login users are made members with NOINHERIT, so
-- they hold its rights only after enabling it.
DO $$
BEGIN
  IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'trevo_user') THEN
    CREATE ROLE trevo_user NOLOGIN;
  END IF;
END
$$;

GRANT USAGE ON SCHEMA trevo, trevo_mat, trevo_fis, trevo_fin, trevo_ger, trevo_pec, trevo_ven TO trevo_user;
GRANT USAGE ON SCHEMA trevo TO PUBLIC;

GRANT SELECT ON
  trevo_fis.empresa, trevo_fis.tipo_imposto, trevo_fis.bem,
  trevo_mat.natureza_operacao, trevo_mat.fornecedor, trevo_mat.categoria_nota_entrada,
  trevo_mat.material, trevo_mat.nota_entrada, trevo_mat.tributacao_entrada, trevo_mat.item_entrada,
  trevo_mat.objeto_custo_item_entrada, trevo_mat.vencimentos_nota,
  trevo_fin.titulo_pagar, trevo_fin.custo_titulo_pagar, trevo_fin.v_titulo_pagar,
  trevo_ger.empenho, trevo_pec.propriedade_rural, trevo_ven.devolucao_cliente,
  trevo.empresas_permitidas, trevo.usuario_empresa, trevo.permissao_tela, trevo.mensagem_erro
  TO trevo_user;
GRANT SELECT, INSERT, DELETE ON trevo.trevo_session, trevo_fis.inconsistencia_contabilizacao TO trevo_user;
REVOKE ALL ON trevo.trevo_session_dados, trevo_fis.inconsistencia_contabilizacao_dados, trevo.configuracao
  FROM PUBLIC;

REVOKE EXECUTE ON FUNCTION
  trevo.set_nls_parameters(), trevo.pkg_trevo__set_empresa(double precision), trevo.pkg_trevo__get_empresa(),
  trevo.permissao_empresa(double precision), trevo.permite_acesso(text, text), trevo.formata_valor(numeric),
  trevo_mat.custo_total_nota(double precision),
  trevo_fis.pkg_inconsistencia_contabil__grava_inconsistencia(),
  trevo_fis.pkg_inconsistencia_contabil__zera_inconsistencia(),
  trevo.define_senha_role(text, text)
  FROM PUBLIC;
GRANT EXECUTE ON FUNCTION
  trevo.set_nls_parameters(), trevo.pkg_trevo__set_empresa(double precision), trevo.pkg_trevo__get_empresa(),
  trevo.permissao_empresa(double precision), trevo.permite_acesso(text, text), trevo.formata_valor(numeric),
  trevo_mat.custo_total_nota(double precision),
  trevo_fis.pkg_inconsistencia_contabil__grava_inconsistencia(),
  trevo_fis.pkg_inconsistencia_contabil__zera_inconsistencia()
  TO trevo_user;
-- Needed before the role is enabled: the session views' key, enabling the
-- role, and wording the error when enabling fails.
GRANT EXECUTE ON FUNCTION trevo.sessao_atual(), trevo.enable_role(text, text), trevo.pkg_erro__mensagem_erro(text)
  TO PUBLIC;
