# The server's users, as scripts/fbserver.sh and scripts/fbprivate.sh set them (sourced by both).
#   users_sql USER PASSWORD SYSDBA_PASSWORD   prints the statements for isql-fb
# SYSDBA owns and administers (the installation's databases, the data places); its password is kept
# in a file only root (or the instance's user) reads. The database user that every client holds in its
# settings is an ordinary user: no admin role, no mapping to RDB$ADMIN (an earlier set-up's grant and
# global mapping are taken back), allowed to create the data sets' databases, which it then owns.
users_sql() {
  local user=$1 password=$2 sysdba=$3
  cat <<SQL
CREATE OR ALTER USER SYSDBA PASSWORD '${sysdba}' USING PLUGIN Srp;
CREATE OR ALTER USER ${user} PASSWORD '${password}' REVOKE ADMIN ROLE USING PLUGIN Srp;
COMMIT;
SET TERM ^;
EXECUTE BLOCK AS BEGIN
  IF (EXISTS (SELECT 1 FROM SEC\$GLOBAL_AUTH_MAPPING WHERE SEC\$MAP_NAME = 'RENDO_DB_USER_ADMIN')) THEN
    EXECUTE STATEMENT 'DROP GLOBAL MAPPING RENDO_DB_USER_ADMIN';
END^
SET TERM ;^
COMMIT;
GRANT CREATE DATABASE TO USER ${user};
COMMIT;
SQL
}

# A random password of 24 hex digits.
random_password() { head -c 12 /dev/urandom | od -An -tx1 | tr -d ' \n'; }
