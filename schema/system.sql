/*
 * system.sql -- system database of the accounting suite ("ldaccdef.fdb")
 *
 * One system database per installation. It holds the operators, the logon
 * sessions, the data list (every data set an operator group can open), the
 * per-operator and installation settings, the Japanese era table and the
 * server-side file procedures that client/server installations use to touch
 * data folders on the server's disk.
 *
 * How to run
 *   The database is created beforehand, dialect 3, with
 *     CREATE DATABASE '<folder>/ldaccdef.fdb' DEFAULT CHARACTER SET SJIS_0208;
 *   and this script is then run once against it, by its owner, who must not
 *   be the database user the programs connect with (see Privileges):
 *     isql-fb -q -user SYSDBA <folder>/ldaccdef.fdb -i system.sql
 *   The script is plain CREATE statements: it is meant for an empty database
 *   and is not re-runnable.
 *
 *   The external routines at the end of the script live in the UDR module
 *   "rendo_udr" (librendo_udr.so in the server's UDR folder, plugins/udr by
 *   default). Firebird loads the module when an external routine is created,
 *   so the module must be installed on the engine that runs this script
 *   (the embedded engine of isql-fb, or the server) before the script runs.
 *
 * Conventions
 *   - Character set: every text column without an explicit character set is
 *     SJIS_0208 (the database default) and holds CP932 bytes as the programs
 *     send them over an SJIS_0208 connection, NEC and IBM extensions included.
 *     Text lengths count characters, not bytes. The server cannot convert the
 *     IBM extension range (UPPER, LIKE, transliteration fail on it), so no
 *     index, constraint or procedure below applies a conversion to a column
 *     that may hold free text; case-insensitive path comparisons are left to
 *     the programs. Hexadecimal and other pure ASCII values are declared
 *     CHARACTER SET ASCII.
 *   - Identifiers are upper-case romanised words. Settings columns written in
 *     mixed case below (ColHeaderColor, KingakuPlus, ...) are ordinary
 *     unquoted identifiers and are stored upper-case.
 *   - Operator codes. An operator is identified inside his group by his login
 *     code (OPERATOR.OPCODE, 10 to 9998). Everywhere else the full operator
 *     code is used: GROUPID * 10000 + login code (SYSDEF, SYSREG and
 *     LOGONUSERLIST.OPCODE). Installations without groups use GROUPID 10000,
 *     so full codes look like 100000010. The full code GROUPID * 10000 + 9999
 *     is reserved for installation-wide SYSREG entries, which is why 9999 is
 *     not a valid login code. DATALIST.DATALOCK holds the login code of the
 *     locking operator (joined to OPERATOR by GROUPID and OPCODE).
 *   - Flags are SMALLINT 0/1, codes and counters INTEGER, calendar days DATE,
 *     moments TIMESTAMP. Colours are INTEGER (0x00BBGGRR). Every column a
 *     program may leave out of an INSERT has a DEFAULT.
 *   - Folder paths are VARCHAR(1024) and stored without a trailing
 *     separator; rows written by older programs may hold "\" separators and
 *     readers treat "\" and "/" alike.
 *   - Registers (SYSREG) are typed key/value rows: the type names are the
 *     Japanese words for text, boolean, date, integer, currency and real,
 *     and the value is always stored as text.
 *   - Numbers such as DATALIST.REC are assigned by the programs (highest
 *     existing number plus one); the database has no generators.
 *   - Operators' passwords are never stored. OPERATOR keeps a random salt
 *     (PWSALT, 16 bytes as 32 lower-case hex digits), the iteration count
 *     (PWITER) and PBKDF2-HMAC-SHA256 of the password (PWHASH, 32 bytes as 64
 *     lower-case hex digits). The PBKDF2 input is the UTF-8 form of the
 *     password as the server converts it from SJIS_0208; programs that set a
 *     password must derive the same bytes (see LOGONUSERTEST). The
 *     comparison runs in the server, in RENDO_CHECK_PASSWORD, called only by
 *     LOGONUSERTEST.
 *   - Privileges. Every program of the suite connects with one shared
 *     database user (LEDRA unless configured otherwise), whose password
 *     every client holds; operators are authenticated by LOGONUSERTEST, not
 *     by the server. That user is therefore an ordinary user here: the
 *     database belongs to another (the installation's owner), the server
 *     gives the user no admin role, and a local mapping of the installation
 *     gives it the ordinary role RENDO_CLIENT in this database. The operators' accounts (OPERATORMST: salt, hash,
 *     job level) and the record of failed logons (LOGONFAILURE) have no
 *     grant at all: clients reach them only through LOGONUSERTEST and read
 *     the view OPERATOR without password material. The data places, which
 *     widen what the server's file procedures may touch, are changed only
 *     through DATAPLACE_SAVE and DATAPLACE_DELETE, by an administrator.
 *     The other tables and the client-callable procedures are granted to
 *     PUBLIC; LOGONUSERLIST can be read and deleted from but is written
 *     only through LOGONUSERTEST. The external helper functions are granted
 *     only to LOGONUSERTEST.
 *   - Transactions. Programs use read-committed NOWAIT transactions; a
 *     second writer of the same row fails at once with a lock or update
 *     conflict instead of waiting. LOGONUSERTEST turns such a conflict on
 *     the logon record into its "already logged on" answer.
 */


/* ======================================================================
 * Operators and logon sessions
 * ====================================================================== */

/* Operator accounts of each group. Read only by the logon procedure and the
   data place procedures (job level); programs read operators through the
   view OPERATOR below. Maintained by the suite's operator and password
   management, as the database's owner. */
CREATE TABLE OPERATORMST (
    GROUPID        INTEGER       NOT NULL,
    OPCODE         INTEGER       NOT NULL,            /* login code within the group */
    OPNAME         VARCHAR(40)   DEFAULT '' NOT NULL, /* operator name */
    JOBLEVEL       SMALLINT      DEFAULT 1 NOT NULL,  /* 1 = ordinary operator ... 9 = administrator */
    JIMUSHO        SMALLINT      DEFAULT 0 NOT NULL,  /* 1 = office staff (accounting office) */
    OKINIIRI       VARCHAR(1024) DEFAULT '',          /* favourites of the suite's menu, kept as text */
    MYNUMBER_ADM   SMALLINT      DEFAULT 0 NOT NULL,  /* 1 = personal-number administrator */
    PWSALT         CHAR(32) CHARACTER SET ASCII NOT NULL,
    PWHASH         CHAR(64) CHARACTER SET ASCII NOT NULL,
    PWITER         INTEGER       NOT NULL,
    CONSTRAINT PK_OPERATORMST PRIMARY KEY (GROUPID, OPCODE),
    CONSTRAINT CK_OPERATOR_GROUPID CHECK (GROUPID > 0),
    CONSTRAINT CK_OPERATOR_OPCODE CHECK (OPCODE BETWEEN 10 AND 9998),
    CONSTRAINT CK_OPERATOR_JOBLEVEL CHECK (JOBLEVEL BETWEEN 0 AND 9),
    CONSTRAINT CK_OPERATOR_JIMUSHO CHECK (JIMUSHO IN (0, 1)),
    CONSTRAINT CK_OPERATOR_MYNUMBER_ADM CHECK (MYNUMBER_ADM IN (0, 1)),
    CONSTRAINT CK_OPERATOR_PWSALT CHECK (PWSALT SIMILAR TO '[0-9a-f]{32}'),
    CONSTRAINT CK_OPERATOR_PWHASH CHECK (PWHASH SIMILAR TO '[0-9a-f]{64}'),
    CONSTRAINT CK_OPERATOR_PWITER CHECK (PWITER > 0)
);

/* The operators as programs read them, read only and without the password
   material or the job level (the logon returns the operator's level): the
   logon's name, office flag, favourites and personal-number administrator
   flag, and the data list's lock display (DATALIST.DATALOCK = OPCODE). */
CREATE VIEW OPERATOR (GROUPID, OPCODE, OPNAME, JIMUSHO, OKINIIRI, MYNUMBER_ADM) AS
    SELECT GROUPID, OPCODE, OPNAME, JIMUSHO, OKINIIRI, MYNUMBER_ADM FROM OPERATORMST;

/* Failed logons, written by LOGONUSERTEST in a transaction of its own (the
   caller's rollback does not take it back): when, the operator group and
   code as typed (a full code as its login code), the computer name the
   program sent, the address the server saw and the database user. Several
   failures for one code within five minutes slow the next logon of that
   code by a few seconds; nothing locks an operator out. Read by the owner. */
CREATE TABLE LOGONFAILURE (
    FAILTIME       TIMESTAMP     DEFAULT CURRENT_TIMESTAMP NOT NULL,
    GROUPID        INTEGER,
    OPCODE         BIGINT,
    PCNAME         VARCHAR(200),
    ADDRESS        VARCHAR(255) CHARACTER SET UNICODE_FSS,
    DBUSER         VARCHAR(31) CHARACTER SET UNICODE_FSS
);
CREATE INDEX IX_LOGONFAILURE_CODE ON LOGONFAILURE (GROUPID, OPCODE, FAILTIME);

/* Operators currently logged on, one row per operator. Written by
   LOGONUSERTEST; deleted by the program at its end
   ("DELETE FROM LOGONUSERLIST WHERE OPCODE=:OPCODE" with the full code). */
CREATE TABLE LOGONUSERLIST (
    OPCODE         INTEGER       NOT NULL,            /* full operator code */
    GROUPID        INTEGER       NOT NULL,
    LOGINCODE      INTEGER       NOT NULL,            /* OPERATOR.OPCODE */
    PCNAME         VARCHAR(200)  NOT NULL,            /* computer the operator works at */
    APPVERSION     INTEGER       DEFAULT 0 NOT NULL,  /* logon interface version of the program */
    DBUSER         VARCHAR(31) CHARACTER SET UNICODE_FSS NOT NULL, /* database user of that connection */
    CONNECTIONID   BIGINT        NOT NULL,            /* CURRENT_CONNECTION of that connection */
    LOGONTIME      TIMESTAMP     DEFAULT CURRENT_TIMESTAMP NOT NULL,
    CONSTRAINT PK_LOGONUSERLIST PRIMARY KEY (OPCODE)
);


/* ======================================================================
 * Settings
 * ====================================================================== */

/* One row per operator (full operator code): display and printing settings.
   Read with SELECT * at start-up, created on first use, written back when
   settings change. Reserve4 is a bit set: value 1 = take out and store
   shared data automatically; value 8 = per-branch option, applied when a
   data set with branch management is opened; value 512 = show dates in
   Japanese era form; the other bits are further display options, kept as
   they are. */
CREATE TABLE SYSDEF (
    OPCODE              INTEGER       NOT NULL,
    /* colours */
    ColHeaderColor      INTEGER,
    ColHeaderGradColor1 INTEGER,
    ColHeaderGradColor2 INTEGER,
    ClientColor         INTEGER,
    ClientColor1        INTEGER,
    ClientColor2        INTEGER,
    TotalColor          INTEGER,
    ActiveColor         INTEGER,
    NetColor1           INTEGER       DEFAULT 14155735,
    NetColor2           INTEGER       DEFAULT 14155735,
    PLineColor1         INTEGER       DEFAULT 30976,    /* 0x7900 */
    PLineColor2         INTEGER       DEFAULT 30976,
    /* fonts */
    FontName            VARCHAR(64)   DEFAULT '',
    FontSize            SMALLINT      DEFAULT 0,        /* points; 0 = program default */
    /* main window position and size; 0 = program default */
    FormLeft            INTEGER       DEFAULT 0,
    FormTop             INTEGER       DEFAULT 0,
    FormWidth           INTEGER       DEFAULT 0,
    FormHeight          INTEGER       DEFAULT 0,
    FormState           SMALLINT      DEFAULT 0,        /* 0 normal, 1 minimised, 2 maximised */
    /* dictionary input options */
    DICSWITCH           SMALLINT      DEFAULT 0,
    DicTekAuto          SMALLINT      DEFAULT 1,        /* description dictionary: automatic */
    DicTorAuto          SMALLINT      DEFAULT 1,        /* customer dictionary: automatic */
    /* folders and behaviour */
    DataDir             VARCHAR(1024) DEFAULT '',       /* last data folder */
    ShowDataSentaku     SMALLINT      DEFAULT 1,        /* 1 = open the data selection at start */
    ZenkaiDrive         VARCHAR(1024) DEFAULT '',       /* last backup drive or folder */
    KingakuPlus         SMALLINT      DEFAULT 0,        /* 1 = sign-dependent summary names end in "kingaku" */
    SankakuPlus         SMALLINT      DEFAULT 1,
    Reserve1            INTEGER       DEFAULT 0,
    Reserve2            INTEGER       DEFAULT 0,
    Reserve3            INTEGER       DEFAULT 0,
    Reserve4            INTEGER       DEFAULT 0,        /* bit set, see above */
    Reserve5            INTEGER       DEFAULT 0,
    SSTR                VARCHAR(4000) DEFAULT '',       /* further settings as KEY=VALUE lines */
    CONSTRAINT PK_SYSDEF PRIMARY KEY (OPCODE)
);

/* Typed register of the system database: (operator code, key) -> type name
   and text. Entries of one operator use his full operator code;
   installation-wide entries use GROUPID * 10000 + 9999 (for example the
   switch of the data check after a failed connection, integer, default 1).
   A missing entry is inserted with its default by the reader. */
CREATE TABLE SYSREG (
    OPCODE         INTEGER       NOT NULL,
    SCODE          VARCHAR(60)   NOT NULL,            /* key */
    STYPE          VARCHAR(10)   DEFAULT '' NOT NULL, /* type name */
    STEXT          VARCHAR(1024) DEFAULT '',          /* value as text */
    CONSTRAINT PK_SYSREG PRIMARY KEY (OPCODE, SCODE)
);

/* Installation rows. REC 10: office name, address and telephone as the SSTR
   lines NAME=, JYUSHO=, TEL=. REC 20: RESERVE1 = 1 lets every operator use
   every data set (data selection not restricted per operator). A missing
   row reads as "not set". */
CREATE TABLE SYSTEMINI (
    REC            INTEGER       NOT NULL,
    RESERVE1       INTEGER       DEFAULT 0,
    RESERVE2       INTEGER       DEFAULT 0,
    RESERVE3       INTEGER       DEFAULT 0,
    RESERVE4       INTEGER       DEFAULT 0,
    RESERVE5       INTEGER       DEFAULT 0,
    SSTR           VARCHAR(4000) DEFAULT '',          /* KEY=VALUE lines */
    CONSTRAINT PK_SYSTEMINI PRIMARY KEY (REC)
);

/* Japanese eras, read newest first (ORDER BY YEAROFFSET DESC) after logon.
   YEAROFFSET is the western year in which the era begins; era year =
   western year - YEAROFFSET + 1 for dates on or after STARTDATE. */
CREATE TABLE GENGO (
    GNAME          VARCHAR(10)   NOT NULL,            /* era name */
    GSIGN          VARCHAR(2)    NOT NULL,            /* era sign, one Latin letter */
    STARTDATE      DATE          NOT NULL,            /* first day of the era */
    YEAROFFSET     INTEGER       NOT NULL,
    CONSTRAINT PK_GENGO PRIMARY KEY (STARTDATE),
    CONSTRAINT UQ_GENGO_YEAROFFSET UNIQUE (YEAROFFSET),
    CONSTRAINT CK_GENGO_YEAROFFSET CHECK (YEAROFFSET = EXTRACT(YEAR FROM STARTDATE))
);


/* ======================================================================
 * Data list
 * ====================================================================== */

/* Storage places of a server besides the system data folder (place 0,
   which is not a row). Client/server installations only. */
CREATE TABLE DATAPLACE (
    DATAPLACEREC   INTEGER       NOT NULL,
    ENTTEXT        VARCHAR(40)   DEFAULT '' NOT NULL, /* name shown in the place list */
    PASNAME        VARCHAR(1024) DEFAULT '' NOT NULL, /* folder of the place on the server */
    CONSTRAINT PK_DATAPLACE PRIMARY KEY (DATAPLACEREC),
    CONSTRAINT CK_DATAPLACE_REC CHECK (DATAPLACEREC > 0)
);

/* Data sets of the system data folder (place 0), one row per data set (one
   company and fiscal year), key GROUPID + REC. REC is also the name of the
   data set's folder in the local data area, written with four digits.
   A row with an empty ENTTEXT is a registered folder without a data set
   ("free row"). Descriptive columns are copied from the data set's own
   basic settings when it is closed. */
CREATE TABLE DATALIST (
    REC            INTEGER       NOT NULL,
    GROUPID        INTEGER       NOT NULL,
    PASNAME        VARCHAR(1024) DEFAULT '' NOT NULL, /* registered folder (shared server folder for shared data) */
    ENTTEXT        VARCHAR(40)   DEFAULT '' NOT NULL, /* data list name; '' = free row */
    SHOUGOU        VARCHAR(100)  DEFAULT '',          /* company name */
    NETDRIVE       SMALLINT      DEFAULT 0 NOT NULL,  /* 1 = shared data worked on through a local copy */
    DATATYPE       SMALLINT      DEFAULT 0 NOT NULL,  /* 1 corporation, 2 individual, 3 medical corporation */
    CODETYPE       SMALLINT      DEFAULT 0 NOT NULL,  /* code system 1..4 */
    NENDO          INTEGER       DEFAULT 0 NOT NULL,  /* fiscal year number */
    KISHU          DATE,                              /* first day of the fiscal year */
    KIMATU         DATE,                              /* last day of the fiscal year */
    DATALOCK       INTEGER       DEFAULT 0 NOT NULL,  /* login code of the locking operator; 0 = not locked */
    KYOYULOCK      SMALLINT      DEFAULT 0 NOT NULL,  /* 1 = shared data taken out to a computer */
    TANTOU         INTEGER       DEFAULT 0 NOT NULL,  /* person in charge */
    VER_MAJOR      INTEGER       DEFAULT 0 NOT NULL,
    VER_MINOR1     INTEGER       DEFAULT 0 NOT NULL,
    VER_MINOR2     INTEGER       DEFAULT 0 NOT NULL,
    VER_TEXT       VARCHAR(40)   DEFAULT '',
    UPDATE_LOCK    SMALLINT      DEFAULT 0 NOT NULL,  /* 1 = updating the data set is forbidden */
    GASSAN         SMALLINT      DEFAULT 0 NOT NULL,  /* 0 normal, 1 consolidated, 2 consolidated branch */
    DATACODE       VARCHAR(20)   DEFAULT '',          /* data code */
    DATA_STATUS    SMALLINT      DEFAULT 0 NOT NULL,  /* 1 = found damaged by the data check */
    YOBI1          VARCHAR(255)  DEFAULT '',
    YOBI2          VARCHAR(255)  DEFAULT '',
    YOBI3          VARCHAR(255)  DEFAULT '',
    CONSTRAINT PK_DATALIST PRIMARY KEY (GROUPID, REC),
    CONSTRAINT CK_DATALIST_REC CHECK (REC > 0),
    CONSTRAINT CK_DATALIST_NETDRIVE CHECK (NETDRIVE IN (0, 1)),
    CONSTRAINT CK_DATALIST_KYOYULOCK CHECK (KYOYULOCK IN (0, 1)),
    CONSTRAINT CK_DATALIST_GASSAN CHECK (GASSAN IN (0, 1, 2))
);

/* Data sets of the storage places above 0 (client/server), same columns as
   DATALIST plus the place. REC counts per group and place. */
CREATE TABLE DATALIST_EX (
    DATAPLACEREC   INTEGER       NOT NULL,
    REC            INTEGER       NOT NULL,
    GROUPID        INTEGER       NOT NULL,
    PASNAME        VARCHAR(1024) DEFAULT '' NOT NULL,
    ENTTEXT        VARCHAR(40)   DEFAULT '' NOT NULL,
    SHOUGOU        VARCHAR(100)  DEFAULT '',
    NETDRIVE       SMALLINT      DEFAULT 0 NOT NULL,
    DATATYPE       SMALLINT      DEFAULT 0 NOT NULL,
    CODETYPE       SMALLINT      DEFAULT 0 NOT NULL,
    NENDO          INTEGER       DEFAULT 0 NOT NULL,
    KISHU          DATE,
    KIMATU         DATE,
    DATALOCK       INTEGER       DEFAULT 0 NOT NULL,
    KYOYULOCK      SMALLINT      DEFAULT 0 NOT NULL,
    TANTOU         INTEGER       DEFAULT 0 NOT NULL,
    VER_MAJOR      INTEGER       DEFAULT 0 NOT NULL,
    VER_MINOR1     INTEGER       DEFAULT 0 NOT NULL,
    VER_MINOR2     INTEGER       DEFAULT 0 NOT NULL,
    VER_TEXT       VARCHAR(40)   DEFAULT '',
    UPDATE_LOCK    SMALLINT      DEFAULT 0 NOT NULL,
    GASSAN         SMALLINT      DEFAULT 0 NOT NULL,
    DATACODE       VARCHAR(20)   DEFAULT '',
    DATA_STATUS    SMALLINT      DEFAULT 0 NOT NULL,
    YOBI1          VARCHAR(255)  DEFAULT '',
    YOBI2          VARCHAR(255)  DEFAULT '',
    YOBI3          VARCHAR(255)  DEFAULT '',
    CONSTRAINT PK_DATALIST_EX PRIMARY KEY (GROUPID, DATAPLACEREC, REC),
    CONSTRAINT FK_DATALIST_EX_PLACE FOREIGN KEY (DATAPLACEREC)
        REFERENCES DATAPLACE (DATAPLACEREC) ON UPDATE CASCADE,
    CONSTRAINT CK_DATALIST_EX_REC CHECK (REC > 0),
    CONSTRAINT CK_DATALIST_EX_NETDRIVE CHECK (NETDRIVE IN (0, 1)),
    CONSTRAINT CK_DATALIST_EX_KYOYULOCK CHECK (KYOYULOCK IN (0, 1)),
    CONSTRAINT CK_DATALIST_EX_GASSAN CHECK (GASSAN IN (0, 1, 2))
);

/* Children (distributed-input data sets) of the consolidated data sets of
   DATALIST, numbered ROWNO 1 upward within the parent's REC. A child's
   local folder is the parent's folder plus the last component of the
   child's PASNAME; GASSAN is always 10. */
CREATE TABLE CHILD_DATALIST (
    REC            INTEGER       NOT NULL,
    ROWNO          INTEGER       NOT NULL,
    GROUPID        INTEGER       NOT NULL,
    PASNAME        VARCHAR(1024) DEFAULT '' NOT NULL,
    ENTTEXT        VARCHAR(40)   DEFAULT '' NOT NULL,
    SHOUGOU        VARCHAR(100)  DEFAULT '',
    NETDRIVE       SMALLINT      DEFAULT 0 NOT NULL,
    DATATYPE       SMALLINT      DEFAULT 0 NOT NULL,
    CODETYPE       SMALLINT      DEFAULT 0 NOT NULL,
    NENDO          INTEGER       DEFAULT 0 NOT NULL,
    KISHU          DATE,
    KIMATU         DATE,
    DATALOCK       INTEGER       DEFAULT 0 NOT NULL,
    KYOYULOCK      SMALLINT      DEFAULT 0 NOT NULL,
    TANTOU         INTEGER       DEFAULT 0 NOT NULL,
    VER_MAJOR      INTEGER       DEFAULT 0 NOT NULL,
    VER_MINOR1     INTEGER       DEFAULT 0 NOT NULL,
    VER_MINOR2     INTEGER       DEFAULT 0 NOT NULL,
    VER_TEXT       VARCHAR(40)   DEFAULT '',
    UPDATE_LOCK    SMALLINT      DEFAULT 0 NOT NULL,
    GASSAN         SMALLINT      DEFAULT 10 NOT NULL,
    DATACODE       VARCHAR(20)   DEFAULT '',
    DATA_STATUS    SMALLINT      DEFAULT 0 NOT NULL,
    YOBI1          VARCHAR(255)  DEFAULT '',
    YOBI2          VARCHAR(255)  DEFAULT '',
    YOBI3          VARCHAR(255)  DEFAULT '',
    CONSTRAINT PK_CHILD_DATALIST PRIMARY KEY (GROUPID, REC, ROWNO),
    CONSTRAINT FK_CHILD_DATALIST_PARENT FOREIGN KEY (GROUPID, REC)
        REFERENCES DATALIST (GROUPID, REC) ON UPDATE CASCADE ON DELETE CASCADE,
    CONSTRAINT CK_CHILD_DATALIST_ROWNO CHECK (ROWNO > 0),
    CONSTRAINT CK_CHILD_DATALIST_NETDRIVE CHECK (NETDRIVE IN (0, 1)),
    CONSTRAINT CK_CHILD_DATALIST_KYOYULOCK CHECK (KYOYULOCK IN (0, 1)),
    CONSTRAINT CK_CHILD_DATALIST_GASSAN CHECK (GASSAN = 10)
);

/* Cache of the data sets found on a shared server, per network drive
   letter, used by the shared-data functions of the data selection. */
CREATE TABLE SERVERDATALIST (
    GROUPID        INTEGER       NOT NULL,
    DRIVELETTER    CHAR(1) CHARACTER SET ASCII NOT NULL,
    REC            INTEGER       NOT NULL,
    ENTTEXT        VARCHAR(40)   DEFAULT '' NOT NULL,
    SHOUGOU        VARCHAR(100)  DEFAULT '',
    PASNAME        VARCHAR(1024) DEFAULT '' NOT NULL,
    DATATYPE       SMALLINT      DEFAULT 0 NOT NULL,
    CODETYPE       SMALLINT      DEFAULT 0 NOT NULL,
    NENDO          INTEGER       DEFAULT 0 NOT NULL,
    KISHU          DATE,
    KIMATU         DATE,
    DATALOCK       INTEGER       DEFAULT 0 NOT NULL,
    TANTOU         INTEGER       DEFAULT 0 NOT NULL,
    VER_MAJOR      INTEGER       DEFAULT 0 NOT NULL,
    VER_MINOR1     INTEGER       DEFAULT 0 NOT NULL,
    VER_MINOR2     INTEGER       DEFAULT 0 NOT NULL,
    VER_TEXT       VARCHAR(40)   DEFAULT '',
    UPDATE_LOCK    SMALLINT      DEFAULT 0 NOT NULL,
    GASSAN         SMALLINT      DEFAULT 0 NOT NULL,
    DATACODE       VARCHAR(20)   DEFAULT '',
    DATA_STATUS    SMALLINT      DEFAULT 0 NOT NULL,
    YOBI1          VARCHAR(255)  DEFAULT '',
    YOBI2          VARCHAR(255)  DEFAULT '',
    YOBI3          VARCHAR(255)  DEFAULT '',
    CONSTRAINT PK_SERVERDATALIST PRIMARY KEY (GROUPID, DRIVELETTER, REC)
);

/* Children of the shared server's data sets. */
CREATE TABLE CHILD_SERVERDATALIST (
    GROUPID        INTEGER       NOT NULL,
    DRIVELETTER    CHAR(1) CHARACTER SET ASCII NOT NULL,
    REC            INTEGER       NOT NULL,
    ROWNO          INTEGER       NOT NULL,
    ENTTEXT        VARCHAR(40)   DEFAULT '' NOT NULL,
    SHOUGOU        VARCHAR(100)  DEFAULT '',
    PASNAME        VARCHAR(1024) DEFAULT '' NOT NULL,
    DATATYPE       SMALLINT      DEFAULT 0 NOT NULL,
    CODETYPE       SMALLINT      DEFAULT 0 NOT NULL,
    NENDO          INTEGER       DEFAULT 0 NOT NULL,
    KISHU          DATE,
    KIMATU         DATE,
    DATALOCK       INTEGER       DEFAULT 0 NOT NULL,
    TANTOU         INTEGER       DEFAULT 0 NOT NULL,
    VER_MAJOR      INTEGER       DEFAULT 0 NOT NULL,
    VER_MINOR1     INTEGER       DEFAULT 0 NOT NULL,
    VER_MINOR2     INTEGER       DEFAULT 0 NOT NULL,
    VER_TEXT       VARCHAR(40)   DEFAULT '',
    UPDATE_LOCK    SMALLINT      DEFAULT 0 NOT NULL,
    GASSAN         SMALLINT      DEFAULT 10 NOT NULL,
    DATACODE       VARCHAR(20)   DEFAULT '',
    DATA_STATUS    SMALLINT      DEFAULT 0 NOT NULL,
    YOBI1          VARCHAR(255)  DEFAULT '',
    YOBI2          VARCHAR(255)  DEFAULT '',
    YOBI3          VARCHAR(255)  DEFAULT '',
    CONSTRAINT PK_CHILD_SERVERDATALIST PRIMARY KEY (GROUPID, DRIVELETTER, REC, ROWNO)
);

COMMIT;


/* ======================================================================
 * External routines (UDR module "rendo_udr")
 * ====================================================================== */

/* PBKDF2-HMAC-SHA256 check: 1 when the password, as UTF-8, with SALT (hex)
   and ITERATIONS gives HASH (hex); 0 otherwise. */
CREATE FUNCTION RENDO_CHECK_PASSWORD (PASSWORD VARCHAR(64) CHARACTER SET UTF8, SALT VARCHAR(64), HASH VARCHAR(128), ITERATIONS INTEGER) RETURNS INTEGER EXTERNAL NAME 'rendo_udr!check_password' ENGINE UDR;

/* Waits MILLISECONDS (at most 10 seconds) and returns the time waited: the
   logon's slowing of repeated failures. */
CREATE FUNCTION RENDO_PAUSE (MILLISECONDS INTEGER) RETURNS INTEGER EXTERNAL NAME 'rendo_udr!pause' ENGINE UDR;

/* Server-side file operations for client/server installations, selectable,
   one row. Paths arrive as CP932 bytes (the connection's SJIS_0208 text,
   not converted by the server) and are converted by the module with CP932
   tables. A blank or relative path, a path outside the module's data root
   and outside every data place registered in DATAPLACE,
   "/", "/usr" and an unknown mode raise an error; the programs send only
   the modes below and check blank paths themselves.
   FILEOPERATION: MODE 'FEXIST' (FILEPATH1 is an existing file), 'FCOPY'
   (copy FILEPATH1 to FILEPATH2, overwriting), 'FDEL' (delete FILEPATH1).
   WBOOL = 1 on success, 0 otherwise. */
CREATE PROCEDURE FILEOPERATION (
    MODE      VARCHAR(10) CHARACTER SET ASCII,
    FILEPATH1 VARCHAR(1024) CHARACTER SET SJIS_0208,
    FILEPATH2 VARCHAR(1024) CHARACTER SET SJIS_0208)
RETURNS (
    WBOOL     INTEGER)
EXTERNAL NAME 'rendo_udr!fileoperation' ENGINE UDR;

/* DIRECTORYTEST: MODE 'DEXIST' (FILEPATH1 is an existing folder), 'MKDIR'
   (create it with all missing parents), 'RMDIR' (remove it with its
   contents). WBOOL = 1 on success, 0 otherwise. */
CREATE PROCEDURE DIRECTORYTEST (
    MODE      VARCHAR(10) CHARACTER SET ASCII,
    FILEPATH1 VARCHAR(1024) CHARACTER SET SJIS_0208)
RETURNS (
    WBOOL     INTEGER)
EXTERNAL NAME 'rendo_udr!directorytest' ENGINE UDR;

/* LONGTOSHORTFILENAME: the server's canonical form of an existing path
   (absolute, with symbolic links, "." and ".." resolved), used to compare
   database file names with the server's list of attached databases; an
   empty text for a blank path or a path that does not exist. */
CREATE PROCEDURE LONGTOSHORTFILENAME (
    LONGNAME  VARCHAR(1024) CHARACTER SET SJIS_0208)
RETURNS (
    SHORTNAME VARCHAR(1024) CHARACTER SET SJIS_0208)
EXTERNAL NAME 'rendo_udr!longtoshortfilename' ENGINE UDR;

COMMIT;


/* ======================================================================
 * Logon
 * ====================================================================== */

/* LOGONUSERTEST: identify an operator and record the logon.
   Called as
     SELECT NUM,LOGINCODE,JOBLEVEL
       FROM LOGONUSERTEST(:PCNAME,:GROUPID,:OPCODE,:APPVERSION,:PASWORD)
   and always returns exactly one row.

   Inputs: PCNAME the caller's computer name; GROUPID the operator group
   (10000 without groups); OPCODE the code the operator typed, either his
   login code or his full operator code (GROUPID * 10000 + login code);
   APPVERSION the caller's logon interface version (recorded only);
   PASWORD the password as typed.

   NUM  meaning                                              LOGINCODE  JOBLEVEL
    0   logged on; new logon record                          login code level
    1   logged on; the operator's earlier record was taken   login code level
        over (same computer, or a record whose connection
        no longer exists)
   -1   unknown code or wrong password                       0          0
   -2   unusable call (no computer name, no or bad group,    0          0
        no code)
   -3   the operator is logged on at another computer, or    0          0
        is logging on there at this moment

   The password is converted to UTF-8 by the server's SJIS_0208 table
   before the check. That table is JIS X 0201 in the single-byte range
   (0x5C gives U+00A5, 0x7E gives U+203E) and maps a few JIS X 0208 symbols
   differently from CP932 (0x815F U+005C, 0x8160 U+301C, 0x8161 U+2016,
   0x817C U+2212, 0x8191 U+00A2, 0x8192 U+00A3, 0x81CA U+00AC). NEC row 13
   becomes U+FFFD and the IBM extensions cannot be converted; a password
   holding either is refused here (NUM -1), so such characters can never be
   part of a password.

   A logon record is written only after a successful check. A failed check
   (NUM -1) is recorded in LOGONFAILURE in a transaction of its own. From the
   third failure of one code within five minutes, every attempt with that
   code (right or wrong) waits one second more per failure, at most five
   seconds, before it is answered; the right password is never refused.
   The attempts of one operator take turns across every connection: the
   attempt locks his OPERATORMST row until the caller's transaction ends,
   and another attempt waits (polling, as the callers' transactions do not
   wait) until it has the lock, so that guesses sent in parallel are slowed
   as one after another would be, and of several computers logging on as
   one operator at the same moment one registers and the others find his
   record (-3). An attempt that has waited 30 seconds is answered -3
   without a check. A record is taken over only as it was examined. */
SET TERM ^ ;

CREATE PROCEDURE LOGONUSERTEST (
    PCNAME     VARCHAR(200),
    GROUPID    INTEGER,
    OPCODE     INTEGER,
    APPVERSION INTEGER,
    PASWORD    VARCHAR(64))
RETURNS (
    NUM        INTEGER,
    LOGINCODE  INTEGER,
    JOBLEVEL   INTEGER)
AS
    DECLARE VARIABLE BASECODE   BIGINT;
    DECLARE VARIABLE CODE       BIGINT;
    DECLARE VARIABLE FULLCODE   INTEGER;
    DECLARE VARIABLE OPLEVEL    SMALLINT;
    DECLARE VARIABLE PWSALT     CHAR(32) CHARACTER SET ASCII;
    DECLARE VARIABLE PWHASH     CHAR(64) CHARACTER SET ASCII;
    DECLARE VARIABLE PWITER     INTEGER;
    DECLARE VARIABLE PWUTF8     VARCHAR(64) CHARACTER SET UTF8;
    DECLARE VARIABLE CONVERTED  SMALLINT;
    DECLARE VARIABLE HOLDERPC   VARCHAR(200);
    DECLARE VARIABLE HOLDERUSER VARCHAR(31) CHARACTER SET UNICODE_FSS;
    DECLARE VARIABLE HOLDERCONN BIGINT;
    DECLARE VARIABLE FAILURES   INTEGER;
    DECLARE VARIABLE WAITED     INTEGER;
    DECLARE VARIABLE PASSED     SMALLINT;
    DECLARE VARIABLE FOUND      INTEGER;
    DECLARE VARIABLE HELD       SMALLINT;
BEGIN
    NUM = -1;
    LOGINCODE = 0;
    JOBLEVEL = 0;

    /* The call itself. */
    IF (PCNAME IS NULL OR PCNAME = '' OR GROUPID IS NULL OR GROUPID <= 0
        OR GROUPID > 214747 OR OPCODE IS NULL) THEN
    BEGIN
        NUM = -2;
        SUSPEND;
        EXIT;
    END

    /* Typed code -> login code. */
    BASECODE = CAST(GROUPID AS BIGINT) * 10000;
    CODE = OPCODE;
    IF (CODE >= BASECODE AND CODE < BASECODE + 10000) THEN
        CODE = CODE - BASECODE;

    /* One attempt of an operator at a time, from every connection: his row
       is locked until the caller's transaction ends, and a later attempt
       waits its turn (the callers' transactions do not wait), so that it
       counts the failures of the attempts before it. An attempt that has
       not had its turn within 30 seconds is answered -3 unchecked. */
    FOUND = 0;
    IF (CODE BETWEEN 10 AND 9998) THEN
    BEGIN
        WAITED = 0;
        HELD = 0;
        WHILE (HELD = 0) DO
        BEGIN
            IF (WAITED >= 30000) THEN
            BEGIN
                NUM = -3;
                SUSPEND;
                EXIT;
            END
            BEGIN
                SELECT O.JOBLEVEL, O.PWSALT, O.PWHASH, O.PWITER
                  FROM OPERATORMST O
                 WHERE O.GROUPID = :GROUPID AND O.OPCODE = :CODE
                  WITH LOCK
                  INTO :OPLEVEL, :PWSALT, :PWHASH, :PWITER;
                FOUND = ROW_COUNT;
                HELD = 1;
                WHEN GDSCODE LOCK_CONFLICT, GDSCODE DEADLOCK, GDSCODE UPDATE_CONFLICT DO
                    WAITED = WAITED + RENDO_PAUSE(100);
            END
        END
    END

    /* Repeated failures of this code slow this attempt down. */
    SELECT COUNT(*) FROM LOGONFAILURE F
     WHERE F.GROUPID = :GROUPID AND F.OPCODE = :CODE
       AND F.FAILTIME > DATEADD(-5 MINUTE TO CURRENT_TIMESTAMP)
      INTO :FAILURES;
    IF (FAILURES >= 3) THEN
        WAITED = RENDO_PAUSE(1000 * MINVALUE(FAILURES - 2, 5));

    /* The password. */
    PASSED = 0;
    IF (FOUND > 0) THEN
    BEGIN
        BEGIN
            CONVERTED = 1;
            BEGIN
                PWUTF8 = COALESCE(PASWORD, '');
                WHEN GDSCODE TRANSLITERATION_FAILED, GDSCODE ARITH_EXCEPT DO
                    CONVERTED = 0;
            END
            IF (CONVERTED = 1 AND POSITION(_UTF8 x'EFBFBD' IN PWUTF8) = 0) THEN
                IF (RENDO_CHECK_PASSWORD(PWUTF8, PWSALT, PWHASH, PWITER) = 1) THEN
                    PASSED = 1;
        END
    END
    IF (PASSED = 0) THEN
    BEGIN
        IN AUTONOMOUS TRANSACTION DO
            INSERT INTO LOGONFAILURE (FAILTIME, GROUPID, OPCODE, PCNAME, ADDRESS, DBUSER)
            VALUES (CURRENT_TIMESTAMP, :GROUPID, :CODE, :PCNAME,
                    RDB$GET_CONTEXT('SYSTEM', 'CLIENT_ADDRESS'), CURRENT_USER);
        SUSPEND;
        EXIT;
    END

    /* The logon record. */
    FULLCODE = BASECODE + CODE;
    BEGIN
        SELECT L.PCNAME, L.DBUSER, L.CONNECTIONID
          FROM LOGONUSERLIST L
         WHERE L.OPCODE = :FULLCODE
          INTO :HOLDERPC, :HOLDERUSER, :HOLDERCONN;
        IF (ROW_COUNT = 0) THEN
        BEGIN
            INSERT INTO LOGONUSERLIST (OPCODE, GROUPID, LOGINCODE, PCNAME,
                                       APPVERSION, DBUSER, CONNECTIONID, LOGONTIME)
            VALUES (:FULLCODE, :GROUPID, :CODE, :PCNAME,
                    COALESCE(:APPVERSION, 0), CURRENT_USER, CURRENT_CONNECTION,
                    CURRENT_TIMESTAMP);
            NUM = 0;
        END
        /* A record of another connection of the same database user can be
           checked against the monitoring tables (they show every connection
           of one's own user); a record of another user cannot, and counts as
           live. */
        ELSE IF (HOLDERPC = PCNAME
                 OR (HOLDERUSER = CURRENT_USER
                     AND NOT EXISTS (SELECT 1 FROM MON$ATTACHMENTS A
                                      WHERE A.MON$ATTACHMENT_ID = :HOLDERCONN))) THEN
        BEGIN
            /* Only the record that was examined is taken over. */
            UPDATE LOGONUSERLIST L
               SET L.GROUPID = :GROUPID,
                   L.LOGINCODE = :CODE,
                   L.PCNAME = :PCNAME,
                   L.APPVERSION = COALESCE(:APPVERSION, 0),
                   L.DBUSER = CURRENT_USER,
                   L.CONNECTIONID = CURRENT_CONNECTION,
                   L.LOGONTIME = CURRENT_TIMESTAMP
             WHERE L.OPCODE = :FULLCODE AND L.CONNECTIONID = :HOLDERCONN
               AND L.PCNAME = :HOLDERPC AND L.DBUSER = :HOLDERUSER;
            NUM = IIF(ROW_COUNT = 1, 1, -3);
        END
        ELSE
            NUM = -3;

        /* Another computer is logging on as the same operator right now:
           its uncommitted record blocks ours (NOWAIT transactions). */
        WHEN GDSCODE UNIQUE_KEY_VIOLATION, GDSCODE NO_DUP, GDSCODE LOCK_CONFLICT,
             GDSCODE DEADLOCK, GDSCODE UPDATE_CONFLICT DO
            NUM = -3;
    END

    IF (NUM IN (0, 1)) THEN
    BEGIN
        LOGINCODE = CODE;
        JOBLEVEL = OPLEVEL;
    END
    SUSPEND;
END^

/* DATAPLACE_SAVE: adds a data place (DATAPLACEREC 0 or NULL: the next
   number) or changes one, and answers its number. DATAPLACE_DELETE removes
   a place that holds no data set and answers 1, or 0 when data sets are
   registered in it. A data place lets the file procedures work in its
   folder, so only an administrator may change them: the database's owner,
   SYSDBA or the RDB$ADMIN role, or a connection on which an operator of job
   level 9 is logged on (LOGONUSERLIST.CONNECTIONID); anyone else gets the
   exception E_DATAPLACE_ADMIN. The file procedures take only an absolute
   folder. */
CREATE EXCEPTION E_DATAPLACE_ADMIN 'Only an administrator may change the data places.'^

CREATE PROCEDURE DATAPLACE_ADMIN
RETURNS (
    ALLOWED    SMALLINT)
AS
BEGIN
    ALLOWED = 0;
    IF (CURRENT_USER = 'SYSDBA' OR CURRENT_ROLE = 'RDB$ADMIN'
        OR CURRENT_USER = (SELECT TRIM(R.RDB$OWNER_NAME) FROM RDB$RELATIONS R
                            WHERE R.RDB$RELATION_NAME = 'DATAPLACE')
        OR EXISTS (SELECT 1 FROM LOGONUSERLIST L
                     JOIN OPERATORMST O ON O.GROUPID = L.GROUPID AND O.OPCODE = L.LOGINCODE
                    WHERE L.CONNECTIONID = CURRENT_CONNECTION AND O.JOBLEVEL = 9)) THEN
        ALLOWED = 1;
    SUSPEND;
END^

CREATE PROCEDURE DATAPLACE_SAVE (
    DATAPLACEREC INTEGER,
    ENTTEXT      VARCHAR(40),
    PASNAME      VARCHAR(1024))
RETURNS (
    NEWREC       INTEGER)
AS
BEGIN
    IF ((SELECT ALLOWED FROM DATAPLACE_ADMIN) <> 1) THEN
        EXCEPTION E_DATAPLACE_ADMIN;
    IF (COALESCE(DATAPLACEREC, 0) = 0) THEN
    BEGIN
        SELECT COALESCE(MAX(P.DATAPLACEREC), 0) + 1 FROM DATAPLACE P INTO :NEWREC;
        INSERT INTO DATAPLACE (DATAPLACEREC, ENTTEXT, PASNAME) VALUES (:NEWREC, :ENTTEXT, :PASNAME);
    END
    ELSE
    BEGIN
        NEWREC = DATAPLACEREC;
        UPDATE DATAPLACE P SET P.ENTTEXT = :ENTTEXT, P.PASNAME = :PASNAME
         WHERE P.DATAPLACEREC = :DATAPLACEREC;
    END
    SUSPEND;
END^

CREATE PROCEDURE DATAPLACE_DELETE (
    DATAPLACEREC INTEGER)
RETURNS (
    DELETED      SMALLINT)
AS
BEGIN
    IF ((SELECT ALLOWED FROM DATAPLACE_ADMIN) <> 1) THEN
        EXCEPTION E_DATAPLACE_ADMIN;
    DELETED = 0;
    IF (NOT EXISTS (SELECT 1 FROM DATALIST_EX D WHERE D.DATAPLACEREC = :DATAPLACEREC)) THEN
    BEGIN
        DELETE FROM DATAPLACE P WHERE P.DATAPLACEREC = :DATAPLACEREC;
        DELETED = 1;
    END
    SUSPEND;
END^

SET TERM ; ^

COMMIT;


/* ======================================================================
 * Privileges
 * ====================================================================== */

/* The role a local mapping gives the programs' database user on a server
   (see Privileges above); it holds no grant of its own. */
CREATE ROLE RENDO_CLIENT;

GRANT SELECT ON OPERATORMST TO PROCEDURE LOGONUSERTEST;
/* The lock of the attempts' turns needs an update right; the procedure never changes the row. */
GRANT UPDATE (GROUPID) ON OPERATORMST TO PROCEDURE LOGONUSERTEST;
GRANT SELECT, INSERT ON LOGONFAILURE TO PROCEDURE LOGONUSERTEST;
GRANT SELECT, INSERT, UPDATE, DELETE ON LOGONUSERLIST TO PROCEDURE LOGONUSERTEST;
GRANT EXECUTE ON FUNCTION RENDO_CHECK_PASSWORD TO PROCEDURE LOGONUSERTEST;
GRANT EXECUTE ON FUNCTION RENDO_PAUSE TO PROCEDURE LOGONUSERTEST;
GRANT SELECT ON OPERATORMST TO PROCEDURE DATAPLACE_ADMIN;
GRANT SELECT ON LOGONUSERLIST TO PROCEDURE DATAPLACE_ADMIN;
GRANT EXECUTE ON PROCEDURE DATAPLACE_ADMIN TO PROCEDURE DATAPLACE_SAVE;
GRANT EXECUTE ON PROCEDURE DATAPLACE_ADMIN TO PROCEDURE DATAPLACE_DELETE;
GRANT USAGE ON EXCEPTION E_DATAPLACE_ADMIN TO PROCEDURE DATAPLACE_SAVE;
GRANT USAGE ON EXCEPTION E_DATAPLACE_ADMIN TO PROCEDURE DATAPLACE_DELETE;
GRANT SELECT, INSERT, UPDATE ON DATAPLACE TO PROCEDURE DATAPLACE_SAVE;
GRANT SELECT ON DATALIST_EX TO PROCEDURE DATAPLACE_DELETE;
GRANT SELECT, DELETE ON DATAPLACE TO PROCEDURE DATAPLACE_DELETE;
GRANT SELECT ON OPERATORMST TO VIEW OPERATOR;

GRANT SELECT ON OPERATOR TO PUBLIC;
GRANT SELECT, DELETE ON LOGONUSERLIST TO PUBLIC;
GRANT SELECT, INSERT, UPDATE, DELETE ON SYSDEF TO PUBLIC;
GRANT SELECT, INSERT, UPDATE, DELETE ON SYSREG TO PUBLIC;
GRANT SELECT, INSERT, UPDATE, DELETE ON SYSTEMINI TO PUBLIC;
GRANT SELECT, INSERT, UPDATE, DELETE ON GENGO TO PUBLIC;
GRANT SELECT ON DATAPLACE TO PUBLIC;
GRANT SELECT, INSERT, UPDATE, DELETE ON DATALIST TO PUBLIC;
GRANT SELECT, INSERT, UPDATE, DELETE ON DATALIST_EX TO PUBLIC;
GRANT SELECT, INSERT, UPDATE, DELETE ON CHILD_DATALIST TO PUBLIC;
GRANT SELECT, INSERT, UPDATE, DELETE ON SERVERDATALIST TO PUBLIC;
GRANT SELECT, INSERT, UPDATE, DELETE ON CHILD_SERVERDATALIST TO PUBLIC;

GRANT EXECUTE ON PROCEDURE LOGONUSERTEST TO PUBLIC;
GRANT EXECUTE ON PROCEDURE FILEOPERATION TO PUBLIC;
GRANT EXECUTE ON PROCEDURE DIRECTORYTEST TO PUBLIC;
GRANT EXECUTE ON PROCEDURE LONGTOSHORTFILENAME TO PUBLIC;
GRANT EXECUTE ON PROCEDURE DATAPLACE_SAVE TO PUBLIC;
GRANT EXECUTE ON PROCEDURE DATAPLACE_DELETE TO PUBLIC;

COMMIT;


/* ======================================================================
 * Reference data: Japanese eras, newest first. The names are given as
 * SJIS_0208 bytes so that the script does not depend on the character set
 * isql runs with.
 * ====================================================================== */

INSERT INTO GENGO (GNAME, GSIGN, STARTDATE, YEAROFFSET)
    VALUES (_SJIS_0208 x'97DF9861', 'R', DATE '2019-05-01', 2019);  /* Reiwa */
INSERT INTO GENGO (GNAME, GSIGN, STARTDATE, YEAROFFSET)
    VALUES (_SJIS_0208 x'95BD90AC', 'H', DATE '1989-01-08', 1989);  /* Heisei */
INSERT INTO GENGO (GNAME, GSIGN, STARTDATE, YEAROFFSET)
    VALUES (_SJIS_0208 x'8FBA9861', 'S', DATE '1926-12-25', 1926);  /* Showa */
INSERT INTO GENGO (GNAME, GSIGN, STARTDATE, YEAROFFSET)
    VALUES (_SJIS_0208 x'91E590B3', 'T', DATE '1912-07-30', 1912);  /* Taisho */
INSERT INTO GENGO (GNAME, GSIGN, STARTDATE, YEAROFFSET)
    VALUES (_SJIS_0208 x'96BE8EA1', 'M', DATE '1868-09-08', 1868);  /* Meiji */

COMMIT;
