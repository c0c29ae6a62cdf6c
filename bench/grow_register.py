#!/usr/bin/env python3
"""Grows a register the program made at its first start, outside the program.

The register benchmark's second register: made by this independent generator
instead of the benchmark's own statements, with other spreads (random, from a
seed), so that a figure does not hang on one generator's regularities. Rows go
in through the database's own triggers (text index, numbers ledger): plain
INSERTs on SQLite, COPY through psql on the server.

  grow_register.py --sqlite FILE --entries N [--seed S]
  grow_register.py --pg "host=... port=... dbname=... user=..." --entries N

Four users the benchmark measures: 1 the administrator; 2 "settore", one
sector holding about 16 % of the entries; 3 "propri", three sectors but his
own entries only; 4 "pochi", a sector holding about one entry in 2,000,
notified of three more. 36 more users, 15 sectors, 50,000 contacts, 8,000
case files. Twenty years of entries, the last one this year, each year about
6 % more than the one before; keys and numbers follow the dates.
"""
import argparse
import csv
import datetime
import io
import random
import sqlite3
import subprocess
import sys

COMMON, ACCENTED, RARE = "richiesta", "attività", "sopralluogo"
SUBJECT_HEADS = ["Trasmissione", "Comunicazione", "Invio", "Parere", "Convocazione", "Domanda",
                 "Segnalazione", "Esposto", "Istanza", "Nota"]
SUBJECT_TAILS = ["contributo", "autorizzazione", "certificato", "accesso agli atti", "rimborso",
                 "concessione", "variazione anagrafica", "iscrizione", "rinnovo", "verifica"]
# The contacts of the register (the office setup asks for 50,000).
CONTACTS = 50000
TOWNS = ["Bologna", "Modena", "Parma", "Ferrara", "Ravenna", "Forlì", "Rimini", "Piacenza", "Imola", "Cesena"]
SURNAMES = ["Rossi", "Bianchi", "Verdi", "Neri", "Gallo", "Costa", "Fontana", "Conti", "Esposito", "Ricci",
            "Bruno", "Moretti", "Marino", "Greco", "Barbieri", "Lombardi", "Giordano", "Colombo"]


def setup_rows(rnd):
    sectors = [(i, "Settore %d" % i) for i in range(2, 16)]
    users = [(2, "settore", 0), (3, "propri", 1), (4, "pochi", 0)] + \
            [(u, "impiegato%d" % u, 0) for u in range(5, 41)]
    members = [(1, 2), (1, 3), (2, 3), (3, 3), (15, 4)] + [(2 + u % 13, u) for u in range(5, 41)]
    contacts = [("K%06d" % i, "%s %s" % (rnd.choice(SURNAMES), i), rnd.choice(TOWNS)) for i in range(1, CONTACTS + 1)]
    cases = [(i, "Fascicolo %d" % i, 1 + rnd.randrange(14)) for i in range(1, 8001)]
    return sectors, users, members, contacts, cases


def entries(rnd, n):
    # 20 years, the last one this year; each about 6 % larger than the one before.
    this_year = datetime.date.today().year
    weights = [1.06 ** i for i in range(20)]
    total = sum(weights)
    per_year = [max(1, int(n * w / total)) for w in weights]
    per_year[-1] += n - sum(per_year)
    first_year = this_year - len(per_year) + 1
    members_of = {s: [] for s in range(1, 16)}
    for s, u in [(1, 2), (1, 3), (2, 3), (3, 3), (15, 4)] + [(2 + u % 13, u) for u in range(5, 41)]:
        members_of[s].append(u)
    key = 0
    for yi, count in enumerate(per_year):
        year = first_year + yi
        start = datetime.datetime(year, 1, 2, 8, 0, 0)
        # This year's entries stop at today.
        end = datetime.datetime.now() if year == this_year else datetime.datetime(year, 12, 30, 18, 0, 0)
        span = (end - start).total_seconds()
        for j in range(count):
            key += 1
            when = start + datetime.timedelta(seconds=int(span * j / count))
            r = rnd.random()
            sector = 15 if r < 0.0005 else 1 if r < 0.1605 else 2 + rnd.randrange(13)
            user = rnd.choice(members_of[sector] or [1])
            words = []
            p_common = 0.12 + 0.10 * (sector % 3 == 0) + 0.02 * (year % 3)
            words.append("Richiesta di" if rnd.random() < p_common else rnd.choice(SUBJECT_HEADS))
            words.append(rnd.choice(SUBJECT_TAILS))
            words.append("prot. %d/%d" % (j + 1, year))
            if (sector in (4, 9) and rnd.random() < 0.08) or rnd.random() < 0.003:
                words.append("per attività commerciale")
            if rnd.random() < 1 / 20000:
                words.append("previo sopralluogo")
            contact = "K%06d" % (1 + rnd.randrange(CONTACTS))
            yield {
                "IDProtocollo": key, "NumProtocollo": j + 1, "DataProtocollo": when.strftime("%Y-%m-%d %H:%M:%S"),
                "EntrataUscita": 1 + (rnd.random() < 0.4), "IDSettore": sector,
                "IDTipoCorrispondenza": 1 + rnd.randrange(5), "IDTipoDocumento": 1 + rnd.randrange(4),
                "IDUtente": user, "IDContatto": contact,
                "MittenteDestinatario": "%s %s" % (rnd.choice(SURNAMES), contact[1:].lstrip("0")),
                "Comune": rnd.choice(TOWNS), "Oggetto": " ".join(words),
                "Note": ("annotazione %d" % key) if rnd.random() < 0.1 else None,
                "DataDocumento": (when - datetime.timedelta(days=rnd.randrange(30))).strftime("%Y-%m-%d 00:00:00"),
                "Annullato": 1 if rnd.random() < 0.002 else 0, "PresenteCopiaCartacea": 0,
                "IDPratica": 1 + rnd.randrange(8000) if rnd.random() < 0.3 else None,
            }


COLUMNS = ["IDProtocollo", "NumProtocollo", "DataProtocollo", "EntrataUscita", "IDSettore",
           "IDTipoCorrispondenza", "IDTipoDocumento", "IDUtente", "IDContatto", "MittenteDestinatario",
           "Comune", "Oggetto", "Note", "DataDocumento", "Annullato", "PresenteCopiaCartacea", "IDPratica"]


def recipients_and_notices(rnd, n):
    rec = []
    for k in range(1, n + 1):
        if rnd.random() < 0.15:
            c = "K%06d" % (1 + rnd.randrange(CONTACTS))
            rec.append((k, c, "%s %s" % (rnd.choice(SURNAMES), c[1:].lstrip("0")), rnd.choice(TOWNS)))
    notices = {(max(1, n // 3), 4), (max(1, n // 2), 4), (max(1, n - 10), 4)}
    for _ in range(2000):
        notices.add((1 + rnd.randrange(n), 2 + rnd.randrange(2)))
    return rec, sorted(notices)


def grow_sqlite(path, n, seed):
    rnd = random.Random(seed)
    db = sqlite3.connect(path)
    db.execute("PRAGMA synchronous = OFF")
    sectors, users, members, contacts, cases = setup_rows(rnd)
    with db:
        db.executemany("INSERT INTO Settori (IDSettore, Settore, GestitoDaTuttiGliUtenti) VALUES (?, ?, 0)", sectors)
        db.execute("UPDATE Settori SET GestitoDaTuttiGliUtenti = 0")
        db.executemany("INSERT INTO Utenti (IDUtente, UserID, VisualizzaSoloPropri) VALUES (?, ?, ?)", users)
        db.executemany("INSERT INTO DettaglioSettoriUtenti (IDSettore, IDUtente) VALUES (?, ?)", members)
        db.executemany("INSERT INTO Contatti (IDContatto, RagioneSociale, Comune) VALUES (?, ?, ?)", contacts)
        db.executemany("INSERT INTO Pratiche (IDPratica, Titolo, IDSettore) VALUES (?, ?, ?)", cases)
    sql = "INSERT INTO Protocolli (%s) VALUES (%s)" % (", ".join(COLUMNS), ", ".join("?" * len(COLUMNS)))
    batch = []
    for e in entries(rnd, n):
        batch.append(tuple(e[c] for c in COLUMNS))
        if len(batch) == 20000:
            with db:
                db.executemany(sql, batch)
            batch = []
    with db:
        db.executemany(sql, batch)
    rec, notices = recipients_and_notices(rnd, n)
    with db:
        db.executemany("INSERT INTO DettaglioProtocolliClienti (IDProtocollo, IDContatto, MittenteDestinatario, "
                       "Comune) VALUES (?, ?, ?, ?)", rec)
        db.executemany("INSERT INTO DettaglioProtocolliUtenti (IDProtocollo, IDUtente, Letto) VALUES (?, ?, 0)",
                       notices)
    db.execute("PRAGMA synchronous = FULL")
    db.close()


def psql(conninfo, script, data=None):
    p = subprocess.run(["psql", "-X", "-q", "-v", "ON_ERROR_STOP=1", conninfo, "-c", script],
                       input=data, capture_output=True, text=True)
    if p.returncode != 0:
        sys.exit("psql: " + p.stderr)


def copy(conninfo, table, columns, rows):
    buf = io.StringIO()
    w = csv.writer(buf)
    for r in rows:
        w.writerow(["" if v is None else v for v in r])
    psql(conninfo, "\\copy %s (%s) FROM STDIN WITH (FORMAT csv)" % (table, ", ".join(columns)), buf.getvalue())


def grow_pg(conninfo, n, seed):
    rnd = random.Random(seed)
    sectors, users, members, contacts, cases = setup_rows(rnd)
    copy(conninfo, "Settori", ["IDSettore", "Settore"], sectors)
    psql(conninfo, "UPDATE Settori SET GestitoDaTuttiGliUtenti = 0")
    copy(conninfo, "Utenti", ["IDUtente", "UserID", "VisualizzaSoloPropri"], users)
    copy(conninfo, "DettaglioSettoriUtenti", ["IDSettore", "IDUtente"], members)
    copy(conninfo, "Contatti", ["IDContatto", "RagioneSociale", "Comune"], contacts)
    copy(conninfo, "Pratiche", ["IDPratica", "Titolo", "IDSettore"], cases)
    batch = []
    for e in entries(rnd, n):
        batch.append(tuple(e[c] for c in COLUMNS))
        if len(batch) == 100000:
            copy(conninfo, "Protocolli", COLUMNS, batch)
            batch = []
    copy(conninfo, "Protocolli", COLUMNS, batch)
    rec, notices = recipients_and_notices(rnd, n)
    copy(conninfo, "DettaglioProtocolliClienti", ["IDProtocollo", "IDContatto", "MittenteDestinatario", "Comune"], rec)
    copy(conninfo, "DettaglioProtocolliUtenti", ["IDProtocollo", "IDUtente", "Letto"],
         [(k, u, 0) for k, u in notices])


def main():
    a = argparse.ArgumentParser()
    a.add_argument("--sqlite")
    a.add_argument("--pg")
    a.add_argument("--entries", type=int, required=True)
    a.add_argument("--seed", type=int, default=20261216)
    o = a.parse_args()
    if bool(o.sqlite) == bool(o.pg):
        sys.exit("one of --sqlite FILE or --pg CONNINFO")
    if o.sqlite:
        grow_sqlite(o.sqlite, o.entries, o.seed)
    else:
        grow_pg(o.pg, o.entries, o.seed)


if __name__ == "__main__":
    main()
