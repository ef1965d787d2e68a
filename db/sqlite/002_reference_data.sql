-- Embedded database, version 2: reference rows every database needs (tax
-- types and the wording of raw database messages). Re-running keeps edits
-- made since (INSERT OR IGNORE).

INSERT OR IGNORE INTO trevo_fis__tipo_imposto (codigo_tipo_imposto, descricao) VALUES
  (1, 'ICMS'), (2, 'IPI'), (3, 'PIS'), (4, 'Cofins');

INSERT OR IGNORE INTO trevo__mensagem_erro (sequencia, trecho, mensagem) VALUES
  (10,  'ORA-00001',                          'Registro duplicado: já existe um registro com esta chave.'),
  (11,  'UNIQUE constraint failed',           'Registro duplicado: já existe um registro com esta chave.'),
  (12,  'duplicate key value',                'Registro duplicado: já existe um registro com esta chave.'),
  (20,  'ORA-02291',                          'Registro relacionado não encontrado: confira os códigos informados.'),
  (21,  'ORA-02292',                          'O registro não pode ser excluído: há outros registros que dependem dele.'),
  (22,  'FOREIGN KEY constraint failed',      'Operação recusada: o registro tem relação com outro cadastro (chave estrangeira).'),
  (23,  'violates foreign key constraint',    'Operação recusada: o registro tem relação com outro cadastro (chave estrangeira).'),
  (30,  'ORA-01400',                          'Campo obrigatório não preenchido.'),
  (31,  'NOT NULL constraint failed',         'Campo obrigatório não preenchido.'),
  (32,  'violates not-null constraint',       'Campo obrigatório não preenchido.'),
  (40,  'ORA-01722',                          'Número inválido: confira os valores informados.'),
  (41,  'invalid input syntax for type numeric', 'Número inválido: confira os valores informados.'),
  (42,  'invalid input syntax for type integer', 'Número inválido: confira os valores informados.'),
  (43,  'invalid input syntax for type bigint',  'Número inválido: confira os valores informados.'),
  (44,  'invalid input syntax for type double',  'Número inválido: confira os valores informados.'),
  (45,  'invalid number',                     'Número inválido: confira os valores informados.'),
  (50,  'ORA-01843',                          'Data inválida: confira as datas informadas.'),
  (51,  'ORA-01847',                          'Data inválida: confira as datas informadas.'),
  (52,  'ORA-01858',                          'Data inválida: confira as datas informadas.'),
  (53,  'ORA-01840',                          'Data inválida: confira as datas informadas.'),
  (54,  'invalid input syntax for type date', 'Data inválida: confira as datas informadas.'),
  (55,  'date/time field value out of range', 'Data inválida: confira as datas informadas.'),
  (56,  'invalid date',                       'Data inválida: confira as datas informadas.'),
  (60,  'ORA-01031',                          'Acesso negado: o usuário não tem permissão para esta operação.'),
  (61,  'ORA-01979',                          'Acesso negado: senha da função de acesso do sistema ausente ou inválida.'),
  (62,  'permission denied',                  'Acesso negado: o usuário não tem permissão para esta operação.'),
  (63,  'readonly database',                  'Acesso negado: o banco de dados está aberto somente para leitura.'),
  (70,  'ORA-03113',                          'A conexão com o banco de dados foi perdida. Entre novamente no sistema.'),
  (71,  'ORA-03114',                          'A conexão com o banco de dados foi perdida. Entre novamente no sistema.'),
  (72,  'ORA-12541',                          'Não foi possível conectar ao servidor de banco de dados.'),
  (73,  'server closed the connection',       'A conexão com o banco de dados foi perdida. Entre novamente no sistema.'),
  (74,  'no connection to the server',        'A conexão com o banco de dados foi perdida. Entre novamente no sistema.'),
  (75,  'terminating connection',             'A conexão com o banco de dados foi perdida. Entre novamente no sistema.'),
  (76,  'connection to server',               'Não foi possível conectar ao servidor de banco de dados.'),
  (77,  'disk I/O error',                     'A conexão com o banco de dados foi perdida. Entre novamente no sistema.');
