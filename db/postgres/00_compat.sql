-- Oracle behaviour the adapted statements rely on, in schema public (always
-- on the search path). Runs first, and may run again on an existing
-- database: every object is created or replaced.

-- Oracle's default number text: no trailing zeros, no zero before the
-- decimal point (0.5 -> '.5').
-- These run once per row of the report statements, so they are written to be
-- inlined by the planner: one expression, no FROM, not STRICT (a null gives
-- null all the same), and no more volatile than declared.
CREATE OR REPLACE FUNCTION public.ora_text(x numeric) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
  SELECT CASE
           WHEN trim_scale(x)::text LIKE '0.%' THEN substr(trim_scale(x)::text, 2)
           WHEN trim_scale(x)::text LIKE '-0.%' THEN '-' || substr(trim_scale(x)::text, 3)
           ELSE trim_scale(x)::text
         END
$$;

CREATE OR REPLACE FUNCTION public.ora_text(x double precision) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT public.ora_text(x::numeric) $$;

CREATE OR REPLACE FUNCTION public.ora_text(x real) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT public.ora_text(x::numeric) $$;

CREATE OR REPLACE FUNCTION public.ora_text(x bigint) RETURNS text
LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT x::text $$;

CREATE OR REPLACE FUNCTION public.ora_text(x integer) RETURNS text
LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT x::text $$;

CREATE OR REPLACE FUNCTION public.ora_text(x smallint) RETURNS text
LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ SELECT x::text $$;

-- Dates print day/month/year; a time of day only when there is one.
CREATE OR REPLACE FUNCTION public.ora_text(x date) RETURNS text
LANGUAGE sql STABLE STRICT PARALLEL SAFE AS $$ SELECT to_char(x, 'DD/MM/YYYY') $$;

CREATE OR REPLACE FUNCTION public.ora_text(x timestamp) RETURNS text
LANGUAGE sql STABLE PARALLEL SAFE AS $$
  SELECT CASE WHEN x = date_trunc('day', x) THEN to_char(x, 'DD/MM/YYYY')
              ELSE to_char(x, 'DD/MM/YYYY HH24:MI:SS') END
$$;

CREATE OR REPLACE FUNCTION public.ora_text(x timestamptz) RETURNS text
LANGUAGE sql STABLE STRICT PARALLEL SAFE AS $$ SELECT public.ora_text(x::timestamp) $$;

-- Oracle has no empty text: '' is null.
CREATE OR REPLACE FUNCTION public.ora_text(x text) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT nullif(x, '') $$;

-- a || b: a null operand counts as empty text; the result is null only when
-- nothing is left.
CREATE OR REPLACE FUNCTION public.ora_concat(a text, b text) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT nullif(coalesce(a, '') || coalesce(b, ''), '') $$;
