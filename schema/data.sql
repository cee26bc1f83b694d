-- =============================================================================================
-- Rendo stand-in schema: the DATA database ("ldacc.fdb", one per data set and fiscal year)
-- =============================================================================================
--
-- The accounting suite that owns this database does not exist on our machines. This script is
-- our own stand-in: every table, column, generator, index, trigger and stored procedure of the
-- data database that the linkage wizard reads or writes. DATA_NOTES.md beside this file says
-- which part of the program uses what, and why things are as they are.
--
-- How to run: isql-fb, SQL dialect 3, against a database created with
--     CREATE DATABASE '<folder>/ldacc.fdb' DEFAULT CHARACTER SET SJIS_0208;
-- e.g.  isql-fb -q -user SYSDBA <folder>/ldacc.fdb -i schema/data.sql
-- The script creates no rows. Seed data (ACCDEF1 row 1, ACCVERSION, ACCTOTALNAME, the chart of
-- accounts, ...) is written by the seed tools, not here.
-- Every SQL statement below is plain ASCII, so the script runs the same over a connection of
-- character set NONE (isql without -ch), UTF8 or SJIS_0208. The two Japanese names that a
-- trigger needs are written as SJIS_0208 hexadecimal literals.
--
-- ---------------------------------------------------------------------------------------------
-- Conventions
-- ---------------------------------------------------------------------------------------------
-- Texts      SJIS_0208 (the database default), compared byte-wise. Store CP932 bytes; do case
--            folding and other conversions in the client (the server cannot convert the IBM
--            extension range of CP932).
-- Amounts    NUMERIC(18,4): a signed 64-bit count of ten-thousandths of a yen, exactly the
--            program's amount type. Sums in the procedures are exact.
-- Periods    Period numbers 1..16 of the fiscal year: 1-3 months, 4 closing after month 3,
--            5-7, 8 (interim closing), 9-11, 12, 13-15, 16 the year-end closing.
-- Group      Statement group codes (GROUPM1, GROUPM2, GROUPM3, GROUPR1, KGROUP) are texts of
-- codes      four characters, VARCHAR(4), compared as byte strings ("1000" < "1119" < "1120").
--            The empty text means "no group". Accounts with GROUPM1 = '9900' are listed by the
--            trial balance procedures but never enter the statements.
-- Blank      SCODE '' (a blank facility code) is the corporation as a whole: journal lines,
-- facility   openings and totals that belong to no facility carry ''. Firebird compares ' '
--            and '' as equal, so the suite's "SCODE=' '" finds that row too.
--
-- Side code TAISHAKU of an account (KAMOKUMST.TAISHAKU, returned by the trial balance
-- procedures):
--   1 = grows with debits and adds into its group (assets, costs, expenses);
--   3 = grows with credits and adds into its group (liabilities, net assets, revenue);
--   2 = contra account that grows with credits and subtracts from its group
--       (allowances such as the allowance for doubtful accounts, accumulated depreciation);
--   4 = contra account that grows with debits and subtracts from its group
--       (treasury stock, sales returns and discounts).
-- So an account's balance is debit minus credit for 1 and 4, credit minus debit for 2 and 3;
-- the balance sheet writes 2 and 4 with the opposite sign (as deductions).
-- Bill accounts: the statements' bill offset subtracts the opening balance of discounted notes
-- (割引手形) and endorsed notes (裏書手形) from notes receivable only when their side code is 3;
-- with any other code it is added. Give those two accounts side code 3 (credit balances that
-- add, placed with the current liabilities), never 2.
-- (The journal table SIWAKE has a column TAISHAKU of its own, see there: it is a row kind.)
--
-- Consumption tax: journal lines are stored tax-inclusive (KINGAKU) with the tax they contain
-- (ZEIGAKU) and the side that carries it (ZEI_TAISHAKU: 1 the debit account, 2 the credit
-- account). The tax-exclusive figures take the tax out of that side's account
-- (exclusive = amount - tax) and put it on the tax account of the line (ZEI_KCODE, by default
-- the system account 仮払消費税 for debit-side tax and 仮受消費税 for credit-side tax, from
-- ACCDEF2), so that the exclusive trial balance still balances.
--
-- Register rows (ACCREG: AGROUP, ACODE, ATYPE, ATEXT) that the statements rely on and whose
-- place this schema fixes:
--   AGROUP '決算書'   ACODE '手形相殺区分' ATYPE '整数'  ATEXT '1' = offset discounted and endorsed
--                     notes against notes receivable on the statements (決算書手形相殺区分);
--                     '0' or a missing row = do not offset.
--   AGROUP '法人概要' ACODE '基金'        ATYPE '文字'  ATEXT '有' = the (medical) corporation has a
--                     fund (基金) in place of capital; '無', any other text or a missing row =
--                     no fund.
-- Rows the program reads at places named by the suite itself:
--   '基本設定' / '合算データ区分', '＃USE', '＃KEY', '＃VALUE', 'データパスワード', ... (basic
--   information), '決算書' / '総会年', '理事１', '監査年', ... (officers of a medical corporation),
--   '法人決算書' / '個別注記表テンプレート' (notes template; 'カルデン連動' = link the notes).
-- A register read that finds no row inserts the default, so ACCREG grows on first use.
--
-- Large settings text: ACCREG_BLOB_BINARY row FGROUP 'カルデン連動', FKEY '設定情報',
-- FTYPE 'メモ' holds the equity statement assignments (the text of KrRendo.ini, lines joined by
-- CR LF) as the CP932 bytes of the text in a binary BLOB.
--
-- Journal totals: SIWAKE (journal lines) is the source; KAMOKU_ZAN (per account, facility and
-- period: debit and credit sums, tax-inclusive and tax-exclusive) and SISETUMST.SIWAKECOUNT
-- (valid lines per facility) are kept up to date by the AFTER trigger SIWAKE_AIUD. Only lines
-- with DELFLG = 0 count. The trial balance procedures read KAMOKU_ZAN and the opening tables
-- only, so their cost depends on the number of accounts and facilities, not of journal lines.
-- Bulk load: ALTER TRIGGER SIWAKE_AIUD INACTIVE; insert the lines; ALTER TRIGGER SIWAKE_AIUD
-- ACTIVE; EXECUTE PROCEDURE SP_KAMOKU_ZAN_REBUILD; (the same procedure repairs the totals).
-- =============================================================================================


-- ---------------------------------------------------------------------------------------------
-- Domains
-- ---------------------------------------------------------------------------------------------

CREATE DOMAIN D_AMOUNT AS NUMERIC(18,4) DEFAULT 0;
CREATE DOMAIN D_KGROUP AS VARCHAR(4) DEFAULT '';
CREATE DOMAIN D_KCODE AS VARCHAR(10);
CREATE DOMAIN D_USERCODE AS VARCHAR(10) DEFAULT '';
CREATE DOMAIN D_SCODE AS VARCHAR(10) DEFAULT '';
CREATE DOMAIN D_KNAME AS VARCHAR(60) DEFAULT '';
CREATE DOMAIN D_KIKANNO AS SMALLINT CHECK (VALUE BETWEEN 1 AND 16);
CREATE DOMAIN D_REGGROUP AS VARCHAR(40);
CREATE DOMAIN D_REGKEY AS VARCHAR(60);
CREATE DOMAIN D_REGTYPE AS VARCHAR(8) DEFAULT '';
CREATE DOMAIN D_REGTEXT AS VARCHAR(2000) DEFAULT '';

COMMIT;


-- ---------------------------------------------------------------------------------------------
-- Exceptions
-- ---------------------------------------------------------------------------------------------

CREATE EXCEPTION E_SIWAKE_SISETU 'Journal line: unknown facility code (SISETUMST.SCODE)';
CREATE EXCEPTION E_SIWAKE_ZEI_KCODE 'Journal line: tax amount without a tax account (ZEI_KCODE; ACCDEF2 has no consumption tax account)';
CREATE EXCEPTION E_SISETU_IN_USE 'Facility still has journal lines';
CREATE EXCEPTION E_SISANHYO_TAX 'Trial balance: TAX must be 0 (tax-inclusive) or 1 (tax-exclusive)';

COMMIT;


-- ---------------------------------------------------------------------------------------------
-- Generators
-- ---------------------------------------------------------------------------------------------

-- A key left null on insert takes the generator's next value, skipping values already taken
-- (so rows inserted with explicit numbers do not make later inserts fail).
CREATE SEQUENCE GEN_SIWAKE_REC;
CREATE SEQUENCE GEN_KAMOKUMST_MSTREC;
CREATE SEQUENCE GEN_EXTERKS_REC;
-- Change reasons below 1000 are the suite's standard reasons (REC 4 is 当期純利益, the net
-- income of the period); reasons the user adds get numbers from 1000 on.
CREATE SEQUENCE GEN_KES_HENDOUKEISAN_REC START WITH 999;

COMMIT;


-- ---------------------------------------------------------------------------------------------
-- Basic settings, version and registers
-- ---------------------------------------------------------------------------------------------

-- ACCDEF1: the data set's basic settings, exactly one row (REC = 1).
CREATE TABLE ACCDEF1 (
  REC             INTEGER NOT NULL,
  GROUPID         INTEGER DEFAULT 10000,   -- operator group of the installation
  ENTTEXT         VARCHAR(40) DEFAULT '',  -- data list name (at most 40 bytes in the data list)
  SERIAL          VARCHAR(20) DEFAULT '',  -- serial text of the licence
  TANTOU          INTEGER DEFAULT 0,       -- person in charge
  GYOUSHU         VARCHAR(40) DEFAULT '',  -- industry
  DATATYPE        SMALLINT DEFAULT 1,      -- 1 corporation, 2 individual, 3 medical corporation
  CODETYPE        SMALLINT DEFAULT 1,      -- code system (1; 1..4 for individuals)
  SCODE1          VARCHAR(20) DEFAULT '',  -- data code
  SCODE2          VARCHAR(20) DEFAULT '',
  SKANA           VARCHAR(100) DEFAULT '', -- company name reading
  SHOUGOU         VARCHAR(100) DEFAULT '', -- company name
  POST            VARCHAR(10) DEFAULT '',
  ADD1            VARCHAR(100) DEFAULT '',
  ADD2            VARCHAR(100) DEFAULT '',
  TEL             VARCHAR(20) DEFAULT '',
  AO_ADD1         VARCHAR(100) DEFAULT '', -- AO_*: blue return particulars of an individual
  AO_ADD2         VARCHAR(100) DEFAULT '',
  AO_KANA         VARCHAR(100) DEFAULT '',
  AO_SIMEI        VARCHAR(100) DEFAULT '',
  AO_GYOUSHU      VARCHAR(40) DEFAULT '',
  AO_YAGO         VARCHAR(100) DEFAULT '',
  AO_KANYU        VARCHAR(100) DEFAULT '',
  AO_TEL          VARCHAR(20) DEFAULT '',
  AO_SHOKUGYO1    VARCHAR(40) DEFAULT '',
  AO_SHOKUGYO2    VARCHAR(40) DEFAULT '',
  MAIL            VARCHAR(100) DEFAULT '',
  ZZKISHU         DATE,                    -- fiscal start two years back (zzKISHU)
  ZKISHU          DATE,                    -- fiscal start of the previous year (zKISHU)
  NENDO           INTEGER DEFAULT 0,       -- fiscal year number
  KISHU           DATE,                    -- first day of the fiscal year
  KIMATU          DATE,                    -- last day of the fiscal year
  KAISI           DATE,                    -- first day of bookkeeping in the system
  SIME            SMALLINT DEFAULT 99,     -- closing day of each month: 1..28, 99 = month end
  KAISINO         SMALLINT DEFAULT 1,      -- month ordinal 1..12 of the first bookkeeping month
  GENGOU_FLG      SMALLINT DEFAULT 0,
  GENGOU_HOSEI    INTEGER DEFAULT 0,
  GENGOU_NAME     VARCHAR(10) DEFAULT '',
  YAKUMEI1        VARCHAR(20) DEFAULT '',  -- officer titles: director 1
  YAKUMEI2        VARCHAR(20) DEFAULT '',  -- directors 2 to 6
  YAKUMEI3        VARCHAR(20) DEFAULT '',  -- auditors
  OLD_TAX_RATE1   NUMERIC(9,4) DEFAULT 0,  -- consumption tax rates in percent
  OLD_TAX_RATE2   NUMERIC(9,4) DEFAULT 0,
  OLD_TAX_RATE3   NUMERIC(9,4) DEFAULT 0,
  OLD_TAX_RATE4   NUMERIC(9,4) DEFAULT 0,
  OLD_TAX_RATE5   NUMERIC(9,4) DEFAULT 0,
  NEW_TAX_RATE1   NUMERIC(9,4) DEFAULT 0,
  NEW_TAX_RATE2   NUMERIC(9,4) DEFAULT 0,
  NEW_TAX_RATE3   NUMERIC(9,4) DEFAULT 0,
  NEW_TAX_RATE4   NUMERIC(9,4) DEFAULT 0,
  NEW_TAX_RATE5   NUMERIC(9,4) DEFAULT 0,
  CHG_DAYS1       DATE,                    -- days on which the rates change
  CHG_DAYS2       DATE,
  CHG_DAYS3       DATE,
  CHG_DAYS4       DATE,
  CHG_DAYS5       DATE,
  KANSA_FIXDATE   DATE,
  KANSA_DATE      DATE,
  CALCU           SMALLINT DEFAULT 0,
  TAXU_HASUU      SMALLINT DEFAULT 0,      -- rounding of tax on sales / purchases
  TAXH_HASUU      SMALLINT DEFAULT 0,
  TAXDEFUH        SMALLINT DEFAULT 0,
  TAXKANNI        SMALLINT DEFAULT 0,
  TAXJIGYOU       SMALLINT DEFAULT 0,
  GENKAPRINT      SMALLINT DEFAULT 0,
  KANSA_LOCK      SMALLINT DEFAULT 0,
  TEGATADICSW     SMALLINT DEFAULT 0,      -- bill entry switch of the suite (not the statements' bill offset)
  CASHFLOWSW      SMALLINT DEFAULT 0,
  SDAI_HASUU1     SMALLINT DEFAULT 0,
  SDAI_HASUU2     SMALLINT DEFAULT 0,
  CONVERT         SMALLINT DEFAULT 0,
  SHOUHYOU        SMALLINT DEFAULT 0,
  SITEN           SMALLINT DEFAULT 0,      -- branch (facility) management: > 0 on
  BUMON           SMALLINT DEFAULT 0,      -- department management: > 0 on
  DATALOCK        SMALLINT DEFAULT 0,      -- 1 = updating the data set is forbidden
  FUMEI_KCODE     D_KCODE DEFAULT '',      -- account of unknown counterparts
  GENKA_USE       SMALLINT DEFAULT 0,
  GENKA_HWORD1    VARCHAR(20) DEFAULT '',  -- cost statement heading words
  GENKA_HWORD2    VARCHAR(20) DEFAULT '',
  GENKA_HWORD3    VARCHAR(20) DEFAULT '',
  GENKA_HWORD4    VARCHAR(20) DEFAULT '',
  GENKA_HWORD5    VARCHAR(20) DEFAULT '',
  PASWORD         VARCHAR(40) DEFAULT '',
  -- Columns that older data versions lack; the program reads them only when they exist.
  KESSAN_KIKAN    SMALLINT DEFAULT 0,
  CASHFLOW_KIKAN1 SMALLINT DEFAULT 0,
  CASHFLOW_KIKAN2 SMALLINT DEFAULT 0,
  SDAI_HASUU3     SMALLINT DEFAULT 0,
  GENKA_HWORD6    VARCHAR(20) DEFAULT '',
  WEB_HOLDER      VARCHAR(100) DEFAULT '',
  KURIKOSI1       SMALLINT DEFAULT 0,
  KURIKOSI2       SMALLINT DEFAULT 0,
  CONSTRAINT PK_ACCDEF1 PRIMARY KEY (REC),
  CONSTRAINT CK_ACCDEF1_ONE_ROW CHECK (REC = 1)
);

-- ACCVERSION: version history of the data; REC 1 is the current version.
CREATE TABLE ACCVERSION (
  REC    INTEGER NOT NULL,
  MAJOR  SMALLINT DEFAULT 0 NOT NULL,
  MINOR1 SMALLINT DEFAULT 0 NOT NULL,
  MINOR2 SMALLINT DEFAULT 0 NOT NULL,
  CONSTRAINT PK_ACCVERSION PRIMARY KEY (REC)
);

-- ACCREG: typed key-value register of the data set (group + key -> type name and text).
-- ATYPE: '文字' text, '論理' TRUE/FALSE, '日付' date, '整数' integer, '金額' amount, '実数' real.
CREATE TABLE ACCREG (
  AGROUP D_REGGROUP NOT NULL,
  ACODE  D_REGKEY NOT NULL,
  ATYPE  D_REGTYPE NOT NULL,
  ATEXT  D_REGTEXT,
  CONSTRAINT PK_ACCREG PRIMARY KEY (AGROUP, ACODE)
);

-- ACCREG_BLOB_BINARY: register entries whose value is a large object (FTYPE 'メモ': the CP932
-- bytes of a text).
CREATE TABLE ACCREG_BLOB_BINARY (
  FGROUP D_REGGROUP NOT NULL,
  FKEY   D_REGKEY NOT NULL,
  FTYPE  D_REGTYPE NOT NULL,
  FVALUE BLOB SUB_TYPE BINARY,
  CONSTRAINT PK_ACCREG_BLOB_BINARY PRIMARY KEY (FGROUP, FKEY)
);

-- ACCTOTALNAME: the summary rows of the balance table (names, codes, row numbers).
-- ARRAYNUM   row of the balance table the summary row fills (1..50 corporate, 1..60 facility).
-- MB_JIGYOU  business kinds the row serves (bits 1, 2, 4, 8; 16 = the whole corporation);
--            only the facility-based (medical) reader selects by it.
-- KESKUBUN   0 = printed in both statement forms, 1 = corporate form only, 2 = facility form
--            only, anything else = never printed (the name is still loaded).
-- MODIFY     1 = the name follows the sign of the amount (PLUSNAME / MINUSNAME).
-- KESSAN_USE 1 = the statements print KESSAN_TEXT instead of PLUSNAME.
CREATE TABLE ACCTOTALNAME (
  KGROUP      D_KGROUP NOT NULL,
  MB_JIGYOU   SMALLINT DEFAULT 0 NOT NULL,
  ARRAYNUM    SMALLINT NOT NULL,
  PLUSNAME    D_KNAME NOT NULL,
  MINUSNAME   D_KNAME NOT NULL,
  MODIFY      SMALLINT DEFAULT 0 NOT NULL,
  KESSAN_USE  SMALLINT DEFAULT 0 NOT NULL,
  KESSAN_TEXT D_KNAME NOT NULL,
  KESKUBUN    SMALLINT DEFAULT 0 NOT NULL,
  CONSTRAINT PK_ACCTOTALNAME PRIMARY KEY (KGROUP, MB_JIGYOU),
  CONSTRAINT CK_ACCTOTALNAME_ARRAYNUM CHECK (ARRAYNUM BETWEEN 0 AND 60)
);

COMMIT;


-- ---------------------------------------------------------------------------------------------
-- Facilities, departments and operator rights
-- ---------------------------------------------------------------------------------------------

-- SISETUMST: facilities (branches). The row with the blank code '' is the corporation as a
-- whole; every data set has it (the journal trigger creates it when missing).
-- MB_JIGYOU   business kind of the facility: 1, 2, 4 or 8 (medical corporations); 0 = none.
-- SIWAKECOUNT valid journal lines (DELFLG = 0) of the facility, kept by the journal trigger.
-- XSTR7       old place of the equity statement assignments (moved to ACCREG_BLOB_BINARY).
CREATE TABLE SISETUMST (
  SCODE       D_SCODE NOT NULL,
  SNAME       D_KNAME NOT NULL,
  MB_JIGYOU   SMALLINT DEFAULT 0 NOT NULL,
  SIWAKECOUNT INTEGER DEFAULT 0 NOT NULL,
  XSTR7       BLOB SUB_TYPE TEXT,
  CONSTRAINT PK_SISETUMST PRIMARY KEY (SCODE)
);
CREATE INDEX IX_SISETUMST_MB_JIGYOU ON SISETUMST (MB_JIGYOU);

-- SISETREG: typed key-value register per facility (SCODE '' = the corporation as a whole),
-- the same scheme as ACCREG.
CREATE TABLE SISETREG (
  SCODE  D_SCODE NOT NULL,
  RGROUP D_REGGROUP NOT NULL,
  RCODE  D_REGKEY NOT NULL,
  RTYPE  D_REGTYPE NOT NULL,
  RTEXT  D_REGTEXT,
  CONSTRAINT PK_SISETREG PRIMARY KEY (SCODE, RGROUP, RCODE)
);

-- BUMONMST: departments.
CREATE TABLE BUMONMST (
  BCODE VARCHAR(10) NOT NULL,
  BNAME D_KNAME NOT NULL,
  CONSTRAINT PK_BUMONMST PRIMARY KEY (BCODE)
);

-- OPLICENSE: operators (OPCODE = group * 10000 + login code) granted the use of this data set.
CREATE TABLE OPLICENSE (
  OPCODE INTEGER NOT NULL,
  CONSTRAINT PK_OPLICENSE PRIMARY KEY (OPCODE)
);

-- OPDEFSISETU: the facilities (branches) an operator works in within this data set.
CREATE TABLE OPDEFSISETU (
  OPCODE INTEGER NOT NULL,
  SCODE  D_SCODE NOT NULL,
  CONSTRAINT PK_OPDEFSISETU PRIMARY KEY (OPCODE, SCODE)
);

COMMIT;


-- ---------------------------------------------------------------------------------------------
-- Accounts
-- ---------------------------------------------------------------------------------------------

-- EXTERKS: lines of the statements (決算書科目) that accounts are printed on; the equity
-- statement works with these lines. A line carries the same group code and order as its
-- accounts (KGROUP = KAMOKUMST.GROUPM1, SUBREC = KAMOKUMST.SUBREC).
-- KNAME1: the line's own print name; empty = the name of its account.
CREATE TABLE EXTERKS (
  REC    INTEGER NOT NULL,
  KGROUP D_KGROUP NOT NULL,
  SUBREC INTEGER DEFAULT 0 NOT NULL,
  KNAME1 D_KNAME NOT NULL,
  CONSTRAINT PK_EXTERKS PRIMARY KEY (REC),
  CONSTRAINT UQ_EXTERKS_KGROUP_SUBREC UNIQUE (KGROUP, SUBREC)
);

-- KAMOKUMST: the chart of accounts.
-- KCODE     account code (key); USERCODE the code the user sees.
-- KNAME     the account's name as printed in the trial balance and the statements.
-- MSTREC    account master number (unique; statement keys are group code + MSTREC); left
--           null on insert, it comes from GEN_KAMOKUMST_MSTREC.
-- SUBREC    order of the account within its group.
-- TAISHAKU  side code 1..4 (see the header). BSPL 'B' balance sheet, 'P' profit and loss.
-- GROUPM1   group code that places the account on the statements ('9900' = not printed).
-- GROUPM2   group code that decides the summary row the account adds into (normally = GROUPM1).
-- GROUPM3   group code of the facility-based (medical) statement form.
-- GROUPR1   group code of the suite's other report forms (kept, not used by the linkage).
-- EXT1_KS   statement line (EXTERKS.REC) of the account. USE 1 = the account is in use.
CREATE TABLE KAMOKUMST (
  KCODE    D_KCODE NOT NULL,
  USERCODE D_USERCODE NOT NULL,
  KNAME    D_KNAME NOT NULL,
  MSTREC   INTEGER NOT NULL,
  SUBREC   INTEGER DEFAULT 0 NOT NULL,
  TAISHAKU SMALLINT NOT NULL,
  BSPL     VARCHAR(1) NOT NULL,
  GROUPM1  D_KGROUP NOT NULL,
  GROUPM2  D_KGROUP NOT NULL,
  GROUPM3  D_KGROUP NOT NULL,
  GROUPR1  D_KGROUP NOT NULL,
  EXT1_KS  INTEGER,
  USE      SMALLINT DEFAULT 1 NOT NULL,
  CONSTRAINT PK_KAMOKUMST PRIMARY KEY (KCODE),
  CONSTRAINT UQ_KAMOKUMST_MSTREC UNIQUE (MSTREC),
  CONSTRAINT FK_KAMOKUMST_EXTERKS FOREIGN KEY (EXT1_KS) REFERENCES EXTERKS (REC) ON DELETE SET NULL,
  CONSTRAINT CK_KAMOKUMST_TAISHAKU CHECK (TAISHAKU BETWEEN 1 AND 4),
  CONSTRAINT CK_KAMOKUMST_BSPL CHECK (BSPL IN ('B', 'P'))
);
CREATE INDEX IX_KAMOKUMST_GROUPM1 ON KAMOKUMST (GROUPM1, SUBREC);

-- ACCDEF2: system accounts by their fixed Japanese name (現金, 仮払消費税, 仮受消費税,
-- 繰越利益剰余金, 諸口, 受取手形, 割引手形, 裏書手形, ...).
CREATE TABLE ACCDEF2 (
  KNAME VARCHAR(40) NOT NULL,
  KCODE D_KCODE NOT NULL,
  CONSTRAINT PK_ACCDEF2 PRIMARY KEY (KNAME),
  CONSTRAINT FK_ACCDEF2_KAMOKUMST FOREIGN KEY (KCODE) REFERENCES KAMOKUMST (KCODE)
);

COMMIT;


-- ---------------------------------------------------------------------------------------------
-- Books: journal lines, their totals and the opening figures
-- ---------------------------------------------------------------------------------------------

-- SIWAKE: one row per journal line (a debit account, a credit account and one amount).
-- KIKANNO      period number 1..16 the line is posted in (the closing periods 4, 8, 12 and 16
--              share the dates of the month before them, so the period is stored, not derived).
-- SCODE        facility ('' = the corporation as a whole); must exist in SISETUMST.
-- KINGAKU      amount, tax-inclusive. ZEIGAKU the consumption tax contained in it.
-- ZEI_TAISHAKU side whose account carries the tax: 0 none, 1 debit, 2 credit.
-- ZEI_KCODE    account that receives the tax in the tax-exclusive figures; filled by the
--              trigger from ACCDEF2 (仮払消費税 / 仮受消費税) when the line has tax and none is given.
-- DELFLG       0 valid, 1 corrected (a superseded version kept for the audit trail), 2 deleted.
--              Only valid lines count in the totals.
-- TAISHAKU     row kind. 1 = a whole journal line (debit and credit on this row), the only kind
--              this schema stores; the data-set information counts corrected and deleted
--              journals as the rows with DELFLG 1 or 2 and TAISHAKU 1.
CREATE TABLE SIWAKE (
  REC          INTEGER NOT NULL,
  DENNO        INTEGER DEFAULT 0 NOT NULL,
  GYONO        SMALLINT DEFAULT 1 NOT NULL,
  DENDATE      DATE NOT NULL,
  KIKANNO      D_KIKANNO NOT NULL,
  SCODE        D_SCODE NOT NULL,
  KARI_KCODE   D_KCODE NOT NULL,
  KASI_KCODE   D_KCODE NOT NULL,
  KINGAKU      D_AMOUNT NOT NULL,
  ZEIGAKU      D_AMOUNT NOT NULL,
  ZEI_TAISHAKU SMALLINT DEFAULT 0 NOT NULL,
  ZEI_KCODE    D_KCODE,
  TEKIYOU      VARCHAR(100) DEFAULT '' NOT NULL,
  DELFLG       SMALLINT DEFAULT 0 NOT NULL,
  TAISHAKU     SMALLINT DEFAULT 1 NOT NULL,
  CONSTRAINT PK_SIWAKE PRIMARY KEY (REC),
  CONSTRAINT FK_SIWAKE_KARI FOREIGN KEY (KARI_KCODE) REFERENCES KAMOKUMST (KCODE),
  CONSTRAINT FK_SIWAKE_KASI FOREIGN KEY (KASI_KCODE) REFERENCES KAMOKUMST (KCODE),
  CONSTRAINT FK_SIWAKE_ZEI FOREIGN KEY (ZEI_KCODE) REFERENCES KAMOKUMST (KCODE),
  CONSTRAINT CK_SIWAKE_ZEI CHECK ((ZEI_TAISHAKU = 0 AND ZEIGAKU = 0) OR ZEI_TAISHAKU IN (1, 2)),
  CONSTRAINT CK_SIWAKE_DELFLG CHECK (DELFLG IN (0, 1, 2)),
  CONSTRAINT CK_SIWAKE_TAISHAKU CHECK (TAISHAKU = 1)
);
CREATE INDEX IX_SIWAKE_DENDATE ON SIWAKE (DENDATE);
CREATE INDEX IX_SIWAKE_DENNO ON SIWAKE (DENNO, GYONO);
CREATE INDEX IX_SIWAKE_SCODE ON SIWAKE (SCODE);
CREATE INDEX IX_SIWAKE_DELFLG ON SIWAKE (DELFLG);

-- KAMOKU_ZAN: totals of the valid journal lines per account, facility and period; debit and
-- credit sums, tax-inclusive (ZEIKOMI) and tax-exclusive (ZEINUKI). Kept by SIWAKE_AIUD only:
-- do not write it by hand (SP_KAMOKU_ZAN_REBUILD recomputes it from SIWAKE).
CREATE TABLE KAMOKU_ZAN (
  KCODE        D_KCODE NOT NULL,
  SCODE        D_SCODE NOT NULL,
  KIKANNO      D_KIKANNO NOT NULL,
  KARI_ZEIKOMI D_AMOUNT NOT NULL,
  KASI_ZEIKOMI D_AMOUNT NOT NULL,
  KARI_ZEINUKI D_AMOUNT NOT NULL,
  KASI_ZEINUKI D_AMOUNT NOT NULL,
  CONSTRAINT PK_KAMOKU_ZAN PRIMARY KEY (KCODE, SCODE, KIKANNO),
  CONSTRAINT FK_KAMOKU_ZAN_KAMOKUMST FOREIGN KEY (KCODE) REFERENCES KAMOKUMST (KCODE) ON DELETE CASCADE
);

-- KAMOKU_KISHU: opening balances per account and facility, in the account's own direction
-- (debit minus credit for side codes 1 and 4, credit minus debit for 2 and 3).
-- KISHU0  balance at the start of the fiscal year (0 for profit and loss accounts).
-- KISHU1  balance at the start of the previous fiscal year (comparison with the previous year).
CREATE TABLE KAMOKU_KISHU (
  KCODE  D_KCODE NOT NULL,
  SCODE  D_SCODE NOT NULL,
  KISHU0 D_AMOUNT NOT NULL,
  KISHU1 D_AMOUNT NOT NULL,
  CONSTRAINT PK_KAMOKU_KISHU PRIMARY KEY (KCODE, SCODE),
  CONSTRAINT FK_KAMOKU_KISHU_KAMOKUMST FOREIGN KEY (KCODE) REFERENCES KAMOKUMST (KCODE)
);

-- KAMOKU_KAISIMAE: mid-year start (ACCDEF1.KAISINO > 1): the debit and credit totals of each
-- period of the fiscal year before bookkeeping began in the system, entered as figures, not as
-- journal lines. Only the periods before the first bookkeeping month count (KAISINO 4 -> 1..4);
-- rows of later periods are ignored by the procedures.
CREATE TABLE KAMOKU_KAISIMAE (
  KCODE        D_KCODE NOT NULL,
  SCODE        D_SCODE NOT NULL,
  KIKANNO      D_KIKANNO NOT NULL,
  KARI_ZEIKOMI D_AMOUNT NOT NULL,
  KASI_ZEIKOMI D_AMOUNT NOT NULL,
  KARI_ZEINUKI D_AMOUNT NOT NULL,
  KASI_ZEINUKI D_AMOUNT NOT NULL,
  CONSTRAINT PK_KAMOKU_KAISIMAE PRIMARY KEY (KCODE, SCODE, KIKANNO),
  CONSTRAINT FK_KAMOKU_KAISIMAE_KAMOKUMST FOREIGN KEY (KCODE) REFERENCES KAMOKUMST (KCODE),
  CONSTRAINT CK_KAMOKU_KAISIMAE_KIKANNO CHECK (KIKANNO BETWEEN 1 AND 14)
);

-- KAMOKU_ZENKI: the previous fiscal year's debit and credit totals per period, carried over
-- at the year change (comparison with the previous year).
CREATE TABLE KAMOKU_ZENKI (
  KCODE        D_KCODE NOT NULL,
  SCODE        D_SCODE NOT NULL,
  KIKANNO      D_KIKANNO NOT NULL,
  KARI_ZEIKOMI D_AMOUNT NOT NULL,
  KASI_ZEIKOMI D_AMOUNT NOT NULL,
  KARI_ZEINUKI D_AMOUNT NOT NULL,
  KASI_ZEINUKI D_AMOUNT NOT NULL,
  CONSTRAINT PK_KAMOKU_ZENKI PRIMARY KEY (KCODE, SCODE, KIKANNO),
  CONSTRAINT FK_KAMOKU_ZENKI_KAMOKUMST FOREIGN KEY (KCODE) REFERENCES KAMOKUMST (KCODE)
);

COMMIT;


-- ---------------------------------------------------------------------------------------------
-- Statement of changes in equity and notes
-- ---------------------------------------------------------------------------------------------

-- KES_HENDOUKEISAN: change reasons of the equity statement. JIYUU '' = a reason not in use.
CREATE TABLE KES_HENDOUKEISAN (
  REC     INTEGER NOT NULL,
  SORTKEY INTEGER DEFAULT 0 NOT NULL,
  JIYUU   VARCHAR(100) DEFAULT '' NOT NULL,
  CONSTRAINT PK_KES_HENDOUKEISAN PRIMARY KEY (REC)
);
CREATE INDEX IX_KES_HENDOUKEISAN_SORTKEY ON KES_HENDOUKEISAN (SORTKEY);

-- KES_HENDOUKAMOKU: amount of a change reason on one statement line (GROUPM1 + SUBREC, the
-- EXTERKS line), positive = the line's balance grows.
CREATE TABLE KES_HENDOUKAMOKU (
  REC     INTEGER NOT NULL,
  GROUPM1 D_KGROUP NOT NULL,
  SUBREC  INTEGER DEFAULT 0 NOT NULL,
  KINGAKU D_AMOUNT NOT NULL,
  CONSTRAINT PK_KES_HENDOUKAMOKU PRIMARY KEY (REC, GROUPM1, SUBREC),
  CONSTRAINT FK_KES_HENDOUKAMOKU_REC FOREIGN KEY (REC) REFERENCES KES_HENDOUKEISAN (REC) ON DELETE CASCADE
);
CREATE INDEX IX_KES_HENDOUKAMOKU_LINE ON KES_HENDOUKAMOKU (GROUPM1, SUBREC);

-- KESSAN_CHUKIHYO_RENDO: notes to the financial statements (個別注記表) for the linkage.
-- FRENDO_ID  note set (1 = the set the linkage reads).
-- FXBRL_KEY  element name of the note item. FROW_NO order of the rows; a repeated item has one
--            row per occurrence. FTYPE the value's type ('文字', '金額', '株', '日付', '割合').
-- FVALUE     the value as text: lines joined by CR LF; amounts and share counts as decimal text;
--            dates as day numbers counted from 1899-12-30; ratios as decimal text.
CREATE TABLE KESSAN_CHUKIHYO_RENDO (
  FRENDO_ID INTEGER NOT NULL,
  FXBRL_KEY VARCHAR(128) NOT NULL,
  FROW_NO   INTEGER NOT NULL,
  FTYPE     D_REGTYPE NOT NULL,
  FVALUE    BLOB SUB_TYPE TEXT,
  CONSTRAINT PK_KESSAN_CHUKIHYO_RENDO PRIMARY KEY (FRENDO_ID, FROW_NO, FXBRL_KEY)
);

COMMIT;


-- ---------------------------------------------------------------------------------------------
-- Key triggers
-- ---------------------------------------------------------------------------------------------

SET TERM ^ ;

CREATE TRIGGER KAMOKUMST_BI FOR KAMOKUMST ACTIVE BEFORE INSERT POSITION 0 AS
BEGIN
  IF (NEW.MSTREC IS NULL) THEN
  BEGIN
    NEW.MSTREC = NEXT VALUE FOR GEN_KAMOKUMST_MSTREC;
    WHILE (EXISTS (SELECT 1 FROM KAMOKUMST K WHERE K.MSTREC = NEW.MSTREC)) DO
      NEW.MSTREC = NEXT VALUE FOR GEN_KAMOKUMST_MSTREC;
  END
END^

CREATE TRIGGER EXTERKS_BI FOR EXTERKS ACTIVE BEFORE INSERT POSITION 0 AS
BEGIN
  IF (NEW.REC IS NULL) THEN
  BEGIN
    NEW.REC = NEXT VALUE FOR GEN_EXTERKS_REC;
    WHILE (EXISTS (SELECT 1 FROM EXTERKS E WHERE E.REC = NEW.REC)) DO
      NEW.REC = NEXT VALUE FOR GEN_EXTERKS_REC;
  END
END^

CREATE TRIGGER KES_HENDOUKEISAN_BI FOR KES_HENDOUKEISAN ACTIVE BEFORE INSERT POSITION 0 AS
BEGIN
  IF (NEW.REC IS NULL) THEN
  BEGIN
    NEW.REC = NEXT VALUE FOR GEN_KES_HENDOUKEISAN_REC;
    WHILE (EXISTS (SELECT 1 FROM KES_HENDOUKEISAN H WHERE H.REC = NEW.REC)) DO
      NEW.REC = NEXT VALUE FOR GEN_KES_HENDOUKEISAN_REC;
  END
END^

-- A facility that still has journal lines cannot be removed; the (zero) totals rows it leaves
-- behind go with it.
CREATE TRIGGER SISETUMST_BD FOR SISETUMST ACTIVE BEFORE DELETE POSITION 0 AS
BEGIN
  IF (EXISTS (SELECT 1 FROM SIWAKE W WHERE W.SCODE = OLD.SCODE)) THEN
    EXCEPTION E_SISETU_IN_USE;
  DELETE FROM KAMOKU_ZAN Z WHERE Z.SCODE = OLD.SCODE;
END^

SET TERM ; ^

COMMIT;


-- ---------------------------------------------------------------------------------------------
-- Journal totals: posting procedures and the journal triggers
-- ---------------------------------------------------------------------------------------------

SET TERM ^ ;

-- Adds to the totals row of one account, facility and period (created when missing).
CREATE PROCEDURE SP_KAMOKU_ZAN_ADD (
  KCODE        TYPE OF COLUMN KAMOKU_ZAN.KCODE,
  SCODE        TYPE OF COLUMN KAMOKU_ZAN.SCODE,
  KIKANNO      TYPE OF COLUMN KAMOKU_ZAN.KIKANNO,
  KARI_ZEIKOMI NUMERIC(18,4),
  KASI_ZEIKOMI NUMERIC(18,4),
  KARI_ZEINUKI NUMERIC(18,4),
  KASI_ZEINUKI NUMERIC(18,4))
AS
BEGIN
  UPDATE KAMOKU_ZAN Z
     SET Z.KARI_ZEIKOMI = Z.KARI_ZEIKOMI + :KARI_ZEIKOMI,
         Z.KASI_ZEIKOMI = Z.KASI_ZEIKOMI + :KASI_ZEIKOMI,
         Z.KARI_ZEINUKI = Z.KARI_ZEINUKI + :KARI_ZEINUKI,
         Z.KASI_ZEINUKI = Z.KASI_ZEINUKI + :KASI_ZEINUKI
   WHERE Z.KCODE = :KCODE AND Z.SCODE = :SCODE AND Z.KIKANNO = :KIKANNO;
  IF (ROW_COUNT = 0) THEN
    INSERT INTO KAMOKU_ZAN (KCODE, SCODE, KIKANNO, KARI_ZEIKOMI, KASI_ZEIKOMI, KARI_ZEINUKI, KASI_ZEINUKI)
    VALUES (:KCODE, :SCODE, :KIKANNO, :KARI_ZEIKOMI, :KASI_ZEIKOMI, :KARI_ZEINUKI, :KASI_ZEINUKI);
END^

-- Posts one valid journal line into the totals (SIGN 1) or takes it out again (SIGN -1).
CREATE PROCEDURE SP_SIWAKE_POST (
  KIKANNO      TYPE OF COLUMN SIWAKE.KIKANNO,
  SCODE        TYPE OF COLUMN SIWAKE.SCODE,
  KARI_KCODE   TYPE OF COLUMN SIWAKE.KARI_KCODE,
  KASI_KCODE   TYPE OF COLUMN SIWAKE.KASI_KCODE,
  KINGAKU      TYPE OF COLUMN SIWAKE.KINGAKU,
  ZEIGAKU      TYPE OF COLUMN SIWAKE.ZEIGAKU,
  ZEI_TAISHAKU TYPE OF COLUMN SIWAKE.ZEI_TAISHAKU,
  ZEI_KCODE    TYPE OF COLUMN SIWAKE.ZEI_KCODE,
  SIGN_        SMALLINT)
AS
  DECLARE VARIABLE A NUMERIC(18,4);
  DECLARE VARIABLE KARI_ZEI NUMERIC(18,4);
  DECLARE VARIABLE KASI_ZEI NUMERIC(18,4);
  DECLARE VARIABLE T NUMERIC(18,4);
BEGIN
  A = SIGN_ * KINGAKU;
  T = SIGN_ * ZEIGAKU;
  KARI_ZEI = IIF(ZEI_TAISHAKU = 1, T, 0);
  KASI_ZEI = IIF(ZEI_TAISHAKU = 2, T, 0);

  EXECUTE PROCEDURE SP_KAMOKU_ZAN_ADD (KARI_KCODE, SCODE, KIKANNO, A, 0, A - KARI_ZEI, 0);
  EXECUTE PROCEDURE SP_KAMOKU_ZAN_ADD (KASI_KCODE, SCODE, KIKANNO, 0, A, 0, A - KASI_ZEI);
  IF (T <> 0 AND ZEI_KCODE IS NOT NULL) THEN
    EXECUTE PROCEDURE SP_KAMOKU_ZAN_ADD (ZEI_KCODE, SCODE, KIKANNO, 0, 0, KARI_ZEI, KASI_ZEI);

  UPDATE SISETUMST S SET S.SIWAKECOUNT = S.SIWAKECOUNT + :SIGN_ WHERE S.SCODE = :SCODE;
  IF (ROW_COUNT = 0) THEN
    INSERT INTO SISETUMST (SCODE, SIWAKECOUNT) VALUES (:SCODE, :SIGN_);
END^

-- Recomputes KAMOKU_ZAN and SISETUMST.SIWAKECOUNT from the journal lines (after a bulk load
-- with SIWAKE_AIUD inactive, or as a repair). Cost grows with the number of lines.
CREATE PROCEDURE SP_KAMOKU_ZAN_REBUILD
AS
BEGIN
  DELETE FROM KAMOKU_ZAN;
  INSERT INTO KAMOKU_ZAN (KCODE, SCODE, KIKANNO, KARI_ZEIKOMI, KASI_ZEIKOMI, KARI_ZEINUKI, KASI_ZEINUKI)
    SELECT X.KCODE, X.SCODE, X.KIKANNO, SUM(X.KARI_KOMI), SUM(X.KASI_KOMI), SUM(X.KARI_NUKI), SUM(X.KASI_NUKI)
      FROM (SELECT W.KARI_KCODE AS KCODE, W.SCODE, W.KIKANNO,
                   W.KINGAKU AS KARI_KOMI,
                   CAST(0 AS NUMERIC(18,4)) AS KASI_KOMI,
                   W.KINGAKU - IIF(W.ZEI_TAISHAKU = 1, W.ZEIGAKU, 0) AS KARI_NUKI,
                   CAST(0 AS NUMERIC(18,4)) AS KASI_NUKI
              FROM SIWAKE W WHERE W.DELFLG = 0
            UNION ALL
            SELECT W.KASI_KCODE, W.SCODE, W.KIKANNO,
                   0, W.KINGAKU, 0, W.KINGAKU - IIF(W.ZEI_TAISHAKU = 2, W.ZEIGAKU, 0)
              FROM SIWAKE W WHERE W.DELFLG = 0
            UNION ALL
            SELECT W.ZEI_KCODE, W.SCODE, W.KIKANNO,
                   0, 0, IIF(W.ZEI_TAISHAKU = 1, W.ZEIGAKU, 0), IIF(W.ZEI_TAISHAKU = 2, W.ZEIGAKU, 0)
              FROM SIWAKE W
             WHERE W.DELFLG = 0 AND W.ZEIGAKU <> 0 AND W.ZEI_KCODE IS NOT NULL) X
     GROUP BY X.KCODE, X.SCODE, X.KIKANNO;

  UPDATE SISETUMST SET SIWAKECOUNT = 0;
  MERGE INTO SISETUMST S
    USING (SELECT W.SCODE, COUNT(*) AS CNT FROM SIWAKE W WHERE W.DELFLG = 0 GROUP BY W.SCODE) C
       ON S.SCODE = C.SCODE
    WHEN MATCHED THEN UPDATE SET S.SIWAKECOUNT = C.CNT
    WHEN NOT MATCHED THEN INSERT (SCODE, SIWAKECOUNT) VALUES (C.SCODE, C.CNT);
END^

-- Key, normalisation and checks of a journal line.
CREATE TRIGGER SIWAKE_BIU FOR SIWAKE ACTIVE BEFORE INSERT OR UPDATE POSITION 0 AS
BEGIN
  IF (INSERTING AND NEW.REC IS NULL) THEN
  BEGIN
    NEW.REC = NEXT VALUE FOR GEN_SIWAKE_REC;
    WHILE (EXISTS (SELECT 1 FROM SIWAKE W WHERE W.REC = NEW.REC)) DO
      NEW.REC = NEXT VALUE FOR GEN_SIWAKE_REC;
  END

  -- The corporation as a whole is stored as '' (a ' ' compares equal but reads back differently).
  IF (NEW.SCODE IS NULL OR NEW.SCODE = '') THEN
    NEW.SCODE = '';
  IF (NEW.SCODE <> '' AND (INSERTING OR NEW.SCODE IS DISTINCT FROM OLD.SCODE)) THEN
    IF (NOT EXISTS (SELECT 1 FROM SISETUMST S WHERE S.SCODE = NEW.SCODE)) THEN
      EXCEPTION E_SIWAKE_SISETU;

  IF (NEW.ZEIGAKU <> 0 AND NEW.ZEI_TAISHAKU IN (1, 2) AND NEW.ZEI_KCODE IS NULL) THEN
  BEGIN
    -- The system account names in CP932: x'89BC95A5...' tax paid, x'89BC8EF3...' tax received.
    IF (NEW.ZEI_TAISHAKU = 1) THEN
      SELECT A.KCODE FROM ACCDEF2 A WHERE A.KNAME = _SJIS_0208 x'89BC95A58FC194EF90C5'
        INTO NEW.ZEI_KCODE;
    ELSE
      SELECT A.KCODE FROM ACCDEF2 A WHERE A.KNAME = _SJIS_0208 x'89BC8EF38FC194EF90C5'
        INTO NEW.ZEI_KCODE;
    IF (NEW.ZEI_KCODE IS NULL) THEN
      EXCEPTION E_SIWAKE_ZEI_KCODE;
  END
END^

-- Keeps KAMOKU_ZAN and SISETUMST.SIWAKECOUNT in step with the valid journal lines.
CREATE TRIGGER SIWAKE_AIUD FOR SIWAKE ACTIVE AFTER INSERT OR UPDATE OR DELETE POSITION 0 AS
BEGIN
  IF (UPDATING) THEN
    IF (    NEW.DELFLG       IS NOT DISTINCT FROM OLD.DELFLG
        AND NEW.KIKANNO      IS NOT DISTINCT FROM OLD.KIKANNO
        AND NEW.SCODE        IS NOT DISTINCT FROM OLD.SCODE
        AND NEW.KARI_KCODE   IS NOT DISTINCT FROM OLD.KARI_KCODE
        AND NEW.KASI_KCODE   IS NOT DISTINCT FROM OLD.KASI_KCODE
        AND NEW.KINGAKU      IS NOT DISTINCT FROM OLD.KINGAKU
        AND NEW.ZEIGAKU      IS NOT DISTINCT FROM OLD.ZEIGAKU
        AND NEW.ZEI_TAISHAKU IS NOT DISTINCT FROM OLD.ZEI_TAISHAKU
        AND NEW.ZEI_KCODE    IS NOT DISTINCT FROM OLD.ZEI_KCODE) THEN
      EXIT;

  IF (NOT INSERTING) THEN
    IF (OLD.DELFLG = 0) THEN
      EXECUTE PROCEDURE SP_SIWAKE_POST (OLD.KIKANNO, OLD.SCODE, OLD.KARI_KCODE, OLD.KASI_KCODE,
        OLD.KINGAKU, OLD.ZEIGAKU, OLD.ZEI_TAISHAKU, OLD.ZEI_KCODE, -1);

  IF (NOT DELETING) THEN
    IF (NEW.DELFLG = 0) THEN
      EXECUTE PROCEDURE SP_SIWAKE_POST (NEW.KIKANNO, NEW.SCODE, NEW.KARI_KCODE, NEW.KASI_KCODE,
        NEW.KINGAKU, NEW.ZEIGAKU, NEW.ZEI_TAISHAKU, NEW.ZEI_KCODE, 1);
END^

SET TERM ; ^

COMMIT;


-- ---------------------------------------------------------------------------------------------
-- Trial balance procedures
-- ---------------------------------------------------------------------------------------------
--
-- SP_SISANHYO_KESSAN (TAX, ZENTAX): closing trial balance of the whole data set, one row per
-- account (every account in use, and any other account that has figures), ordered by GROUPM1,
-- SUBREC, MSTREC. Amounts summed over all facilities.
--   TAX     0 = tax-inclusive amounts, 1 = tax-exclusive amounts; anything else is an error.
--   ZENTAX  1 or more = also return the previous year (KISHU1, ZANM00..ZANM15) in the form TAX
--           asks; 0 or less (the statements pass -1) = the previous-year columns are 0.
-- Columns (amounts in the account's own direction unless said otherwise):
--   GROUPM1, GROUPM2, USERCODE, KCODE, KNAME, BSPL, TAISHAKU, MSTREC, SUBREC  from KAMOKUMST;
--   KAISIZAN     balance when bookkeeping begins: KISHU0 plus the net changes of the periods
--                before the first bookkeeping month (= KISHU0 when KAISINO is 1);
--   KAR01..KAR16 debit totals of the journal lines of periods 1..16;
--   KAS01..KAS16 credit totals of the journal lines of periods 1..16;
--   KISHU0       balance at the start of the fiscal year;
--   ZANP01..16   net change of each period before the first bookkeeping month (mid-year
--                start: KAISINO 4 fills ZANP01..ZANP04); 0 for the others;
--   KISHU1       balance at the start of the previous fiscal year;
--   ZANM00..15   net change of the previous year's periods: ZANM15 = period 1, ...,
--                ZANM00 = period 16.
--
-- SP_SISETUHIKAKU_SISANHYO (SCODE1, SCODE2, TAX, JIGYOU, KUBUN): the facility-based variant.
--   SCODE1, SCODE2  facility selection: both '' = the whole corporation (every facility and
--                   the blank one); SCODE1 alone = that facility; otherwise the codes from
--                   SCODE1 to SCODE2 (an empty SCODE1 = from the lowest).
--   TAX             as above.
--   JIGYOU          0 = every business kind; otherwise only facilities whose MB_JIGYOU shares a
--                   bit with it.
--   KUBUN           reserved for further report forms; pass 0.
-- Columns: those of SP_SISANHYO_KESSAN without the previous-year ones, plus GROUPM3 (the
-- facility form's group code).

SET TERM ^ ;

-- The figures of one account (inner helper of the two trial balance procedures).
CREATE PROCEDURE SP_KAMOKU_SUUCHI (
  KCODE     TYPE OF COLUMN KAMOKUMST.KCODE,
  TAISHAKU  TYPE OF COLUMN KAMOKUMST.TAISHAKU,
  TAX       INTEGER,
  ZENKI     SMALLINT,
  KAISI_N   SMALLINT,
  FAC_ALL   SMALLINT,
  FAC_FROM  TYPE OF COLUMN SISETUMST.SCODE,
  FAC_TO    TYPE OF COLUMN SISETUMST.SCODE,
  JIGYOU    INTEGER)
RETURNS (
  HAS_FIGURES SMALLINT,
  KAISIZAN NUMERIC(18,4),
  KAR01 NUMERIC(18,4), KAR02 NUMERIC(18,4), KAR03 NUMERIC(18,4), KAR04 NUMERIC(18,4),
  KAR05 NUMERIC(18,4), KAR06 NUMERIC(18,4), KAR07 NUMERIC(18,4), KAR08 NUMERIC(18,4),
  KAR09 NUMERIC(18,4), KAR10 NUMERIC(18,4), KAR11 NUMERIC(18,4), KAR12 NUMERIC(18,4),
  KAR13 NUMERIC(18,4), KAR14 NUMERIC(18,4), KAR15 NUMERIC(18,4), KAR16 NUMERIC(18,4),
  KAS01 NUMERIC(18,4), KAS02 NUMERIC(18,4), KAS03 NUMERIC(18,4), KAS04 NUMERIC(18,4),
  KAS05 NUMERIC(18,4), KAS06 NUMERIC(18,4), KAS07 NUMERIC(18,4), KAS08 NUMERIC(18,4),
  KAS09 NUMERIC(18,4), KAS10 NUMERIC(18,4), KAS11 NUMERIC(18,4), KAS12 NUMERIC(18,4),
  KAS13 NUMERIC(18,4), KAS14 NUMERIC(18,4), KAS15 NUMERIC(18,4), KAS16 NUMERIC(18,4),
  KISHU0 NUMERIC(18,4),
  ZANP01 NUMERIC(18,4), ZANP02 NUMERIC(18,4), ZANP03 NUMERIC(18,4), ZANP04 NUMERIC(18,4),
  ZANP05 NUMERIC(18,4), ZANP06 NUMERIC(18,4), ZANP07 NUMERIC(18,4), ZANP08 NUMERIC(18,4),
  ZANP09 NUMERIC(18,4), ZANP10 NUMERIC(18,4), ZANP11 NUMERIC(18,4), ZANP12 NUMERIC(18,4),
  ZANP13 NUMERIC(18,4), ZANP14 NUMERIC(18,4), ZANP15 NUMERIC(18,4), ZANP16 NUMERIC(18,4),
  KISHU1 NUMERIC(18,4),
  ZANM00 NUMERIC(18,4), ZANM01 NUMERIC(18,4), ZANM02 NUMERIC(18,4), ZANM03 NUMERIC(18,4),
  ZANM04 NUMERIC(18,4), ZANM05 NUMERIC(18,4), ZANM06 NUMERIC(18,4), ZANM07 NUMERIC(18,4),
  ZANM08 NUMERIC(18,4), ZANM09 NUMERIC(18,4), ZANM10 NUMERIC(18,4), ZANM11 NUMERIC(18,4),
  ZANM12 NUMERIC(18,4), ZANM13 NUMERIC(18,4), ZANM14 NUMERIC(18,4), ZANM15 NUMERIC(18,4))
AS
  DECLARE VARIABLE D SMALLINT;
  DECLARE VARIABLE ACT1 NUMERIC(18,4);
  DECLARE VARIABLE ACT2 NUMERIC(18,4);
  DECLARE VARIABLE ACT3 NUMERIC(18,4);
BEGIN
  -- Direction of the account: +1 debit minus credit (1, 4), -1 credit minus debit (2, 3).
  D = IIF(TAISHAKU IN (1, 4), 1, -1);

  SELECT
      COALESCE(SUM(IIF(X.KIKANNO = 1, X.KARI, 0)), 0),
      COALESCE(SUM(IIF(X.KIKANNO = 2, X.KARI, 0)), 0),
      COALESCE(SUM(IIF(X.KIKANNO = 3, X.KARI, 0)), 0),
      COALESCE(SUM(IIF(X.KIKANNO = 4, X.KARI, 0)), 0),
      COALESCE(SUM(IIF(X.KIKANNO = 5, X.KARI, 0)), 0),
      COALESCE(SUM(IIF(X.KIKANNO = 6, X.KARI, 0)), 0),
      COALESCE(SUM(IIF(X.KIKANNO = 7, X.KARI, 0)), 0),
      COALESCE(SUM(IIF(X.KIKANNO = 8, X.KARI, 0)), 0),
      COALESCE(SUM(IIF(X.KIKANNO = 9, X.KARI, 0)), 0),
      COALESCE(SUM(IIF(X.KIKANNO = 10, X.KARI, 0)), 0),
      COALESCE(SUM(IIF(X.KIKANNO = 11, X.KARI, 0)), 0),
      COALESCE(SUM(IIF(X.KIKANNO = 12, X.KARI, 0)), 0),
      COALESCE(SUM(IIF(X.KIKANNO = 13, X.KARI, 0)), 0),
      COALESCE(SUM(IIF(X.KIKANNO = 14, X.KARI, 0)), 0),
      COALESCE(SUM(IIF(X.KIKANNO = 15, X.KARI, 0)), 0),
      COALESCE(SUM(IIF(X.KIKANNO = 16, X.KARI, 0)), 0),
      COALESCE(SUM(IIF(X.KIKANNO = 1, X.KASI, 0)), 0),
      COALESCE(SUM(IIF(X.KIKANNO = 2, X.KASI, 0)), 0),
      COALESCE(SUM(IIF(X.KIKANNO = 3, X.KASI, 0)), 0),
      COALESCE(SUM(IIF(X.KIKANNO = 4, X.KASI, 0)), 0),
      COALESCE(SUM(IIF(X.KIKANNO = 5, X.KASI, 0)), 0),
      COALESCE(SUM(IIF(X.KIKANNO = 6, X.KASI, 0)), 0),
      COALESCE(SUM(IIF(X.KIKANNO = 7, X.KASI, 0)), 0),
      COALESCE(SUM(IIF(X.KIKANNO = 8, X.KASI, 0)), 0),
      COALESCE(SUM(IIF(X.KIKANNO = 9, X.KASI, 0)), 0),
      COALESCE(SUM(IIF(X.KIKANNO = 10, X.KASI, 0)), 0),
      COALESCE(SUM(IIF(X.KIKANNO = 11, X.KASI, 0)), 0),
      COALESCE(SUM(IIF(X.KIKANNO = 12, X.KASI, 0)), 0),
      COALESCE(SUM(IIF(X.KIKANNO = 13, X.KASI, 0)), 0),
      COALESCE(SUM(IIF(X.KIKANNO = 14, X.KASI, 0)), 0),
      COALESCE(SUM(IIF(X.KIKANNO = 15, X.KASI, 0)), 0),
      COALESCE(SUM(IIF(X.KIKANNO = 16, X.KASI, 0)), 0),
      COALESCE(SUM(ABS(X.KARI) + ABS(X.KASI)), 0)
    FROM (SELECT Z.KIKANNO,
                 IIF(:TAX = 1, Z.KARI_ZEINUKI, Z.KARI_ZEIKOMI) AS KARI,
                 IIF(:TAX = 1, Z.KASI_ZEINUKI, Z.KASI_ZEIKOMI) AS KASI
            FROM KAMOKU_ZAN Z
           WHERE Z.KCODE = :KCODE
             AND (:FAC_ALL = 1 OR Z.SCODE BETWEEN :FAC_FROM AND :FAC_TO)
             AND (:JIGYOU = 0 OR EXISTS (SELECT 1 FROM SISETUMST S
                                          WHERE S.SCODE = Z.SCODE AND BIN_AND(S.MB_JIGYOU, :JIGYOU) <> 0))) X
    INTO
    :KAR01, :KAR02, :KAR03, :KAR04, :KAR05, :KAR06, :KAR07, :KAR08,
    :KAR09, :KAR10, :KAR11, :KAR12, :KAR13, :KAR14, :KAR15, :KAR16,
    :KAS01, :KAS02, :KAS03, :KAS04, :KAS05, :KAS06, :KAS07, :KAS08,
    :KAS09, :KAS10, :KAS11, :KAS12, :KAS13, :KAS14, :KAS15, :KAS16,
    :ACT1;

  SELECT COALESCE(SUM(K.KISHU0), 0), COALESCE(SUM(K.KISHU1), 0)
    FROM KAMOKU_KISHU K
   WHERE K.KCODE = :KCODE
     AND (:FAC_ALL = 1 OR K.SCODE BETWEEN :FAC_FROM AND :FAC_TO)
     AND (:JIGYOU = 0 OR EXISTS (SELECT 1 FROM SISETUMST S
                                  WHERE S.SCODE = K.SCODE AND BIN_AND(S.MB_JIGYOU, :JIGYOU) <> 0))
    INTO :KISHU0, :KISHU1;

  SELECT
      COALESCE(SUM(IIF(X.KIKANNO = 1, X.NET, 0)), 0),
      COALESCE(SUM(IIF(X.KIKANNO = 2, X.NET, 0)), 0),
      COALESCE(SUM(IIF(X.KIKANNO = 3, X.NET, 0)), 0),
      COALESCE(SUM(IIF(X.KIKANNO = 4, X.NET, 0)), 0),
      COALESCE(SUM(IIF(X.KIKANNO = 5, X.NET, 0)), 0),
      COALESCE(SUM(IIF(X.KIKANNO = 6, X.NET, 0)), 0),
      COALESCE(SUM(IIF(X.KIKANNO = 7, X.NET, 0)), 0),
      COALESCE(SUM(IIF(X.KIKANNO = 8, X.NET, 0)), 0),
      COALESCE(SUM(IIF(X.KIKANNO = 9, X.NET, 0)), 0),
      COALESCE(SUM(IIF(X.KIKANNO = 10, X.NET, 0)), 0),
      COALESCE(SUM(IIF(X.KIKANNO = 11, X.NET, 0)), 0),
      COALESCE(SUM(IIF(X.KIKANNO = 12, X.NET, 0)), 0),
      COALESCE(SUM(IIF(X.KIKANNO = 13, X.NET, 0)), 0),
      COALESCE(SUM(IIF(X.KIKANNO = 14, X.NET, 0)), 0),
      COALESCE(SUM(IIF(X.KIKANNO = 15, X.NET, 0)), 0),
      COALESCE(SUM(IIF(X.KIKANNO = 16, X.NET, 0)), 0),
      COALESCE(SUM(ABS(X.NET)), 0)
    FROM (SELECT Z.KIKANNO,
                 :D * IIF(:TAX = 1, Z.KARI_ZEINUKI - Z.KASI_ZEINUKI, Z.KARI_ZEIKOMI - Z.KASI_ZEIKOMI) AS NET
            FROM KAMOKU_KAISIMAE Z
           WHERE Z.KCODE = :KCODE
             AND Z.KIKANNO <= :KAISI_N
             AND (:FAC_ALL = 1 OR Z.SCODE BETWEEN :FAC_FROM AND :FAC_TO)
             AND (:JIGYOU = 0 OR EXISTS (SELECT 1 FROM SISETUMST S
                                          WHERE S.SCODE = Z.SCODE AND BIN_AND(S.MB_JIGYOU, :JIGYOU) <> 0))) X
    INTO
    :ZANP01, :ZANP02, :ZANP03, :ZANP04, :ZANP05, :ZANP06, :ZANP07, :ZANP08,
    :ZANP09, :ZANP10, :ZANP11, :ZANP12, :ZANP13, :ZANP14, :ZANP15, :ZANP16,
    :ACT2;

  KAISIZAN = KISHU0 + ZANP01 + ZANP02 + ZANP03 + ZANP04 + ZANP05 + ZANP06 + ZANP07 + ZANP08
    + ZANP09 + ZANP10 + ZANP11 + ZANP12 + ZANP13 + ZANP14 + ZANP15 + ZANP16;

  ACT3 = 0;
  IF (ZENKI = 1) THEN
    SELECT
      COALESCE(SUM(IIF(X.KIKANNO = 16, X.NET, 0)), 0),
      COALESCE(SUM(IIF(X.KIKANNO = 15, X.NET, 0)), 0),
      COALESCE(SUM(IIF(X.KIKANNO = 14, X.NET, 0)), 0),
      COALESCE(SUM(IIF(X.KIKANNO = 13, X.NET, 0)), 0),
      COALESCE(SUM(IIF(X.KIKANNO = 12, X.NET, 0)), 0),
      COALESCE(SUM(IIF(X.KIKANNO = 11, X.NET, 0)), 0),
      COALESCE(SUM(IIF(X.KIKANNO = 10, X.NET, 0)), 0),
      COALESCE(SUM(IIF(X.KIKANNO = 9, X.NET, 0)), 0),
      COALESCE(SUM(IIF(X.KIKANNO = 8, X.NET, 0)), 0),
      COALESCE(SUM(IIF(X.KIKANNO = 7, X.NET, 0)), 0),
      COALESCE(SUM(IIF(X.KIKANNO = 6, X.NET, 0)), 0),
      COALESCE(SUM(IIF(X.KIKANNO = 5, X.NET, 0)), 0),
      COALESCE(SUM(IIF(X.KIKANNO = 4, X.NET, 0)), 0),
      COALESCE(SUM(IIF(X.KIKANNO = 3, X.NET, 0)), 0),
      COALESCE(SUM(IIF(X.KIKANNO = 2, X.NET, 0)), 0),
      COALESCE(SUM(IIF(X.KIKANNO = 1, X.NET, 0)), 0),
        COALESCE(SUM(ABS(X.NET)), 0)
      FROM (SELECT Z.KIKANNO,
                   :D * IIF(:TAX = 1, Z.KARI_ZEINUKI - Z.KASI_ZEINUKI, Z.KARI_ZEIKOMI - Z.KASI_ZEIKOMI) AS NET
              FROM KAMOKU_ZENKI Z
             WHERE Z.KCODE = :KCODE
               AND (:FAC_ALL = 1 OR Z.SCODE BETWEEN :FAC_FROM AND :FAC_TO)
               AND (:JIGYOU = 0 OR EXISTS (SELECT 1 FROM SISETUMST S
                                            WHERE S.SCODE = Z.SCODE AND BIN_AND(S.MB_JIGYOU, :JIGYOU) <> 0))) X
      INTO
      :ZANM00, :ZANM01, :ZANM02, :ZANM03, :ZANM04, :ZANM05, :ZANM06, :ZANM07,
    :ZANM08, :ZANM09, :ZANM10, :ZANM11, :ZANM12, :ZANM13, :ZANM14, :ZANM15,
      :ACT3;
  ELSE
  BEGIN
    KISHU1 = 0;
    ZANM00 = 0; ZANM01 = 0; ZANM02 = 0; ZANM03 = 0; ZANM04 = 0; ZANM05 = 0; ZANM06 = 0; ZANM07 = 0;
    ZANM08 = 0; ZANM09 = 0; ZANM10 = 0; ZANM11 = 0; ZANM12 = 0; ZANM13 = 0; ZANM14 = 0; ZANM15 = 0;
  END

  HAS_FIGURES = IIF(ACT1 <> 0 OR ACT2 <> 0 OR ACT3 <> 0 OR KISHU0 <> 0 OR KISHU1 <> 0, 1, 0);
END^

-- Number of periods before the first bookkeeping month (ACCDEF1.KAISINO): 1 -> 0, 2 -> 1,
-- 3 -> 2, 4 -> 4, 5 -> 5, 6 -> 6, 7 -> 8, ..., 10 -> 12, 11 -> 13, 12 -> 14.
CREATE PROCEDURE SP_KAISIMAE_KIKAN
RETURNS (KAISI_N SMALLINT)
AS
  DECLARE VARIABLE M SMALLINT;
BEGIN
  M = NULL;
  SELECT A.KAISINO FROM ACCDEF1 A WHERE A.REC = 1 INTO :M;
  IF (M IS NULL OR M < 1 OR M > 12) THEN
    M = 1;
  KAISI_N = (M - 1) + (M - 1) / 3;
END^

CREATE PROCEDURE SP_SISANHYO_KESSAN (
  TAX    INTEGER,
  ZENTAX INTEGER)
RETURNS (
  GROUPM1  TYPE OF COLUMN KAMOKUMST.GROUPM1,
  GROUPM2  TYPE OF COLUMN KAMOKUMST.GROUPM2,
  USERCODE TYPE OF COLUMN KAMOKUMST.USERCODE,
  KCODE    TYPE OF COLUMN KAMOKUMST.KCODE,
  KNAME    TYPE OF COLUMN KAMOKUMST.KNAME,
  BSPL     TYPE OF COLUMN KAMOKUMST.BSPL,
  TAISHAKU TYPE OF COLUMN KAMOKUMST.TAISHAKU,
  MSTREC   TYPE OF COLUMN KAMOKUMST.MSTREC,
  SUBREC   TYPE OF COLUMN KAMOKUMST.SUBREC,
  KAISIZAN NUMERIC(18,4),
  KAR01 NUMERIC(18,4), KAR02 NUMERIC(18,4), KAR03 NUMERIC(18,4), KAR04 NUMERIC(18,4),
  KAR05 NUMERIC(18,4), KAR06 NUMERIC(18,4), KAR07 NUMERIC(18,4), KAR08 NUMERIC(18,4),
  KAR09 NUMERIC(18,4), KAR10 NUMERIC(18,4), KAR11 NUMERIC(18,4), KAR12 NUMERIC(18,4),
  KAR13 NUMERIC(18,4), KAR14 NUMERIC(18,4), KAR15 NUMERIC(18,4), KAR16 NUMERIC(18,4),
  KAS01 NUMERIC(18,4), KAS02 NUMERIC(18,4), KAS03 NUMERIC(18,4), KAS04 NUMERIC(18,4),
  KAS05 NUMERIC(18,4), KAS06 NUMERIC(18,4), KAS07 NUMERIC(18,4), KAS08 NUMERIC(18,4),
  KAS09 NUMERIC(18,4), KAS10 NUMERIC(18,4), KAS11 NUMERIC(18,4), KAS12 NUMERIC(18,4),
  KAS13 NUMERIC(18,4), KAS14 NUMERIC(18,4), KAS15 NUMERIC(18,4), KAS16 NUMERIC(18,4),
  KISHU0 NUMERIC(18,4),
  ZANP01 NUMERIC(18,4), ZANP02 NUMERIC(18,4), ZANP03 NUMERIC(18,4), ZANP04 NUMERIC(18,4),
  ZANP05 NUMERIC(18,4), ZANP06 NUMERIC(18,4), ZANP07 NUMERIC(18,4), ZANP08 NUMERIC(18,4),
  ZANP09 NUMERIC(18,4), ZANP10 NUMERIC(18,4), ZANP11 NUMERIC(18,4), ZANP12 NUMERIC(18,4),
  ZANP13 NUMERIC(18,4), ZANP14 NUMERIC(18,4), ZANP15 NUMERIC(18,4), ZANP16 NUMERIC(18,4),
  KISHU1 NUMERIC(18,4),
  ZANM00 NUMERIC(18,4), ZANM01 NUMERIC(18,4), ZANM02 NUMERIC(18,4), ZANM03 NUMERIC(18,4),
  ZANM04 NUMERIC(18,4), ZANM05 NUMERIC(18,4), ZANM06 NUMERIC(18,4), ZANM07 NUMERIC(18,4),
  ZANM08 NUMERIC(18,4), ZANM09 NUMERIC(18,4), ZANM10 NUMERIC(18,4), ZANM11 NUMERIC(18,4),
  ZANM12 NUMERIC(18,4), ZANM13 NUMERIC(18,4), ZANM14 NUMERIC(18,4), ZANM15 NUMERIC(18,4))
AS
  DECLARE VARIABLE USE_ SMALLINT;
  DECLARE VARIABLE HAS_FIGURES SMALLINT;
  DECLARE VARIABLE ZENKI SMALLINT;
  DECLARE VARIABLE KAISI_N SMALLINT;
BEGIN
  IF (TAX IS NULL OR TAX NOT IN (0, 1)) THEN
    EXCEPTION E_SISANHYO_TAX;
  ZENKI = IIF(COALESCE(ZENTAX, -1) >= 1, 1, 0);
  EXECUTE PROCEDURE SP_KAISIMAE_KIKAN RETURNING_VALUES :KAISI_N;

  FOR SELECT K.GROUPM1, K.GROUPM2, K.USERCODE, K.KCODE, K.KNAME, K.BSPL, K.TAISHAKU,
             K.MSTREC, K.SUBREC, K.USE
        FROM KAMOKUMST K
       ORDER BY K.GROUPM1, K.SUBREC, K.MSTREC
        INTO :GROUPM1, :GROUPM2, :USERCODE, :KCODE, :KNAME, :BSPL, :TAISHAKU,
             :MSTREC, :SUBREC, :USE_
  DO
  BEGIN
    EXECUTE PROCEDURE SP_KAMOKU_SUUCHI (KCODE, TAISHAKU, TAX, ZENKI, KAISI_N, 1, '', '', 0)
      RETURNING_VALUES :HAS_FIGURES, :KAISIZAN,
    :KAR01, :KAR02, :KAR03, :KAR04, :KAR05, :KAR06, :KAR07, :KAR08,
    :KAR09, :KAR10, :KAR11, :KAR12, :KAR13, :KAR14, :KAR15, :KAR16,
    :KAS01, :KAS02, :KAS03, :KAS04, :KAS05, :KAS06, :KAS07, :KAS08,
    :KAS09, :KAS10, :KAS11, :KAS12, :KAS13, :KAS14, :KAS15, :KAS16,
    :KISHU0,
    :ZANP01, :ZANP02, :ZANP03, :ZANP04, :ZANP05, :ZANP06, :ZANP07, :ZANP08,
    :ZANP09, :ZANP10, :ZANP11, :ZANP12, :ZANP13, :ZANP14, :ZANP15, :ZANP16,
    :KISHU1,
    :ZANM00, :ZANM01, :ZANM02, :ZANM03, :ZANM04, :ZANM05, :ZANM06, :ZANM07,
    :ZANM08, :ZANM09, :ZANM10, :ZANM11, :ZANM12, :ZANM13, :ZANM14, :ZANM15;
    IF (USE_ = 1 OR HAS_FIGURES = 1) THEN
      SUSPEND;
  END
END^

CREATE PROCEDURE SP_SISETUHIKAKU_SISANHYO (
  SCODE1 TYPE OF COLUMN SISETUMST.SCODE,
  SCODE2 TYPE OF COLUMN SISETUMST.SCODE,
  TAX    INTEGER,
  JIGYOU INTEGER,
  KUBUN  INTEGER)
RETURNS (
  GROUPM1  TYPE OF COLUMN KAMOKUMST.GROUPM1,
  GROUPM2  TYPE OF COLUMN KAMOKUMST.GROUPM2,
  GROUPM3  TYPE OF COLUMN KAMOKUMST.GROUPM3,
  USERCODE TYPE OF COLUMN KAMOKUMST.USERCODE,
  KCODE    TYPE OF COLUMN KAMOKUMST.KCODE,
  KNAME    TYPE OF COLUMN KAMOKUMST.KNAME,
  BSPL     TYPE OF COLUMN KAMOKUMST.BSPL,
  TAISHAKU TYPE OF COLUMN KAMOKUMST.TAISHAKU,
  MSTREC   TYPE OF COLUMN KAMOKUMST.MSTREC,
  SUBREC   TYPE OF COLUMN KAMOKUMST.SUBREC,
  KAISIZAN NUMERIC(18,4),
  KAR01 NUMERIC(18,4), KAR02 NUMERIC(18,4), KAR03 NUMERIC(18,4), KAR04 NUMERIC(18,4),
  KAR05 NUMERIC(18,4), KAR06 NUMERIC(18,4), KAR07 NUMERIC(18,4), KAR08 NUMERIC(18,4),
  KAR09 NUMERIC(18,4), KAR10 NUMERIC(18,4), KAR11 NUMERIC(18,4), KAR12 NUMERIC(18,4),
  KAR13 NUMERIC(18,4), KAR14 NUMERIC(18,4), KAR15 NUMERIC(18,4), KAR16 NUMERIC(18,4),
  KAS01 NUMERIC(18,4), KAS02 NUMERIC(18,4), KAS03 NUMERIC(18,4), KAS04 NUMERIC(18,4),
  KAS05 NUMERIC(18,4), KAS06 NUMERIC(18,4), KAS07 NUMERIC(18,4), KAS08 NUMERIC(18,4),
  KAS09 NUMERIC(18,4), KAS10 NUMERIC(18,4), KAS11 NUMERIC(18,4), KAS12 NUMERIC(18,4),
  KAS13 NUMERIC(18,4), KAS14 NUMERIC(18,4), KAS15 NUMERIC(18,4), KAS16 NUMERIC(18,4),
  KISHU0 NUMERIC(18,4),
  ZANP01 NUMERIC(18,4), ZANP02 NUMERIC(18,4), ZANP03 NUMERIC(18,4), ZANP04 NUMERIC(18,4),
  ZANP05 NUMERIC(18,4), ZANP06 NUMERIC(18,4), ZANP07 NUMERIC(18,4), ZANP08 NUMERIC(18,4),
  ZANP09 NUMERIC(18,4), ZANP10 NUMERIC(18,4), ZANP11 NUMERIC(18,4), ZANP12 NUMERIC(18,4),
  ZANP13 NUMERIC(18,4), ZANP14 NUMERIC(18,4), ZANP15 NUMERIC(18,4), ZANP16 NUMERIC(18,4))
AS
  DECLARE VARIABLE USE_ SMALLINT;
  DECLARE VARIABLE HAS_FIGURES SMALLINT;
  DECLARE VARIABLE KAISI_N SMALLINT;
  DECLARE VARIABLE FAC_ALL SMALLINT;
  DECLARE VARIABLE FAC_FROM TYPE OF COLUMN SISETUMST.SCODE;
  DECLARE VARIABLE FAC_TO TYPE OF COLUMN SISETUMST.SCODE;
  DECLARE VARIABLE KISHU1 NUMERIC(18,4);
  DECLARE VARIABLE ZANM00 NUMERIC(18,4);
  DECLARE VARIABLE ZANM01 NUMERIC(18,4);
  DECLARE VARIABLE ZANM02 NUMERIC(18,4);
  DECLARE VARIABLE ZANM03 NUMERIC(18,4);
  DECLARE VARIABLE ZANM04 NUMERIC(18,4);
  DECLARE VARIABLE ZANM05 NUMERIC(18,4);
  DECLARE VARIABLE ZANM06 NUMERIC(18,4);
  DECLARE VARIABLE ZANM07 NUMERIC(18,4);
  DECLARE VARIABLE ZANM08 NUMERIC(18,4);
  DECLARE VARIABLE ZANM09 NUMERIC(18,4);
  DECLARE VARIABLE ZANM10 NUMERIC(18,4);
  DECLARE VARIABLE ZANM11 NUMERIC(18,4);
  DECLARE VARIABLE ZANM12 NUMERIC(18,4);
  DECLARE VARIABLE ZANM13 NUMERIC(18,4);
  DECLARE VARIABLE ZANM14 NUMERIC(18,4);
  DECLARE VARIABLE ZANM15 NUMERIC(18,4);
BEGIN
  IF (TAX IS NULL OR TAX NOT IN (0, 1)) THEN
    EXCEPTION E_SISANHYO_TAX;
  EXECUTE PROCEDURE SP_KAISIMAE_KIKAN RETURNING_VALUES :KAISI_N;

  FAC_FROM = COALESCE(SCODE1, '');
  FAC_TO = COALESCE(SCODE2, '');
  IF (FAC_FROM = '' AND FAC_TO = '') THEN
    FAC_ALL = 1;
  ELSE
  BEGIN
    FAC_ALL = 0;
    IF (FAC_TO = '') THEN
      FAC_TO = FAC_FROM;
  END

  FOR SELECT K.GROUPM1, K.GROUPM2, K.GROUPM3, K.USERCODE, K.KCODE, K.KNAME, K.BSPL, K.TAISHAKU,
             K.MSTREC, K.SUBREC, K.USE
        FROM KAMOKUMST K
       ORDER BY K.GROUPM3, K.SUBREC, K.MSTREC
        INTO :GROUPM1, :GROUPM2, :GROUPM3, :USERCODE, :KCODE, :KNAME, :BSPL, :TAISHAKU,
             :MSTREC, :SUBREC, :USE_
  DO
  BEGIN
    EXECUTE PROCEDURE SP_KAMOKU_SUUCHI (KCODE, TAISHAKU, TAX, 0, KAISI_N, FAC_ALL, FAC_FROM, FAC_TO,
                                        COALESCE(JIGYOU, 0))
      RETURNING_VALUES :HAS_FIGURES, :KAISIZAN,
    :KAR01, :KAR02, :KAR03, :KAR04, :KAR05, :KAR06, :KAR07, :KAR08,
    :KAR09, :KAR10, :KAR11, :KAR12, :KAR13, :KAR14, :KAR15, :KAR16,
    :KAS01, :KAS02, :KAS03, :KAS04, :KAS05, :KAS06, :KAS07, :KAS08,
    :KAS09, :KAS10, :KAS11, :KAS12, :KAS13, :KAS14, :KAS15, :KAS16,
    :KISHU0,
    :ZANP01, :ZANP02, :ZANP03, :ZANP04, :ZANP05, :ZANP06, :ZANP07, :ZANP08,
    :ZANP09, :ZANP10, :ZANP11, :ZANP12, :ZANP13, :ZANP14, :ZANP15, :ZANP16,
    :KISHU1,
    :ZANM00, :ZANM01, :ZANM02, :ZANM03, :ZANM04, :ZANM05, :ZANM06, :ZANM07,
    :ZANM08, :ZANM09, :ZANM10, :ZANM11, :ZANM12, :ZANM13, :ZANM14, :ZANM15;
    IF (USE_ = 1 OR HAS_FIGURES = 1) THEN
      SUSPEND;
  END
END^

SET TERM ; ^

COMMIT;
