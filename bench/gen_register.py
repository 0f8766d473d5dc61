#!/usr/bin/env python3
"""Writes a large supplier file and drug register file for timing the refresh.

Usage: gen_register.py FOLDER [DRUGS] [VENDORS]   (defaults: 30000 drugs, 5000 suppliers)

The files have the layout, encodings and quoting of the real ones (vendors.csv
in Windows-1251, ls.csv UTF-8 with a signature, CR LF) and invented content;
some international names are on the controlled-substance lists, some supplier
names carry the quote entities.
"""

import os
import random
import sys

INNS = ["ФЕНТАНИЛ", "МОРФИН", "ДИАЗЕПАМ", "КЕТАМИН", "ПАРАЦЕТАМОЛ", "ИБУПРОФЕН", "АМОКСИЦИЛЛИН",
        "ЦЕФТРИАКСОН", "МЕТФОРМИН", "ЭНАЛАПРИЛ", "ОМЕПРАЗОЛ", "АТОРВАСТАТИН", "ГЕПАРИН НАТРИЯ",
        "НАТРИЯ ХЛОРИД", "ЛИДОКАИН", "ДЕКСАМЕТАЗОН", "ФЕНОБАРБИТАЛ", "МИДАЗОЛАМ", "ТРАМАДОЛ", "ИНСУЛИН ИЗОФАН"]
FORMS = ["таблетки", "капсулы", "раствор для инъекций", "порошок для приготовления раствора для инъекций"]
HEADER = ("DrugID;TradeNmR;InnR;PackNx;DosageR;PackQn;Pack;DrugFmNmRS;Segment;Year;Month;Series;TotDrugQn;"
          "MnfPrice;PrcPrice;RtlPrice;Funds;VendorID;Remark;SrcOrg;EAN;MaxMnfPrice;ExpiTermR;ClNm;MnfNm;PckNm;"
          "RegNr;RegDate")


def main():
    folder = sys.argv[1]
    drugs = int(sys.argv[2]) if len(sys.argv) > 2 else 30000
    vendors = int(sys.argv[3]) if len(sys.argv) > 3 else 5000
    rnd = random.Random(30000)
    os.makedirs(folder, exist_ok=True)

    lines = ["VendorID;VendorINN;VendorNm;VendorAddress"]
    for i in range(vendors):
        name = "ООО &laquo,Поставщик %d&raquo," % i if i % 3 == 0 else '"ООО ""Поставщик %d"""' % i
        lines.append('%d;"77%08d";%s;"г. Энск, ул. Складская, д. %d"' % (1000 + i, i, name, i % 200 + 1))
    with open(os.path.join(folder, "vendors.csv"), "wb") as f:
        f.write(("\r\n".join(lines) + "\r\n").encode("cp1251"))

    lines = [HEADER]
    for i in range(drugs):
        inn = INNS[i % len(INNS)]
        fields = [str(100000 + i), '"Препарат %d"' % i, '"%s"' % inn, "10", '"%d мг"' % (5 * (i % 40 + 1)), "10",
                  '"упаковка контурная ячейковая (10) - пачка картонная (1)"', '"%s"' % FORMS[i % len(FORMS)],
                  "1", "0", "0", "0", "0", "0", "0", "0", "0", "0", '""', "0",
                  "46%011d" % rnd.randrange(10 ** 11), "%.2f" % rnd.uniform(10, 5000), '"24 мес."', "N02AB03",
                  '"АО ""Фармзавод %d"""' % (i % 50), '""', '"ЛП-%06d"' % i,
                  "%02d.%02d.%d" % (i % 28 + 1, i % 12 + 1, 2010 + i % 14)]
        lines.append(";".join(fields))
    with open(os.path.join(folder, "ls.csv"), "wb") as f:
        f.write(("\r\n".join(lines) + "\r\n").encode("utf-8-sig"))


if __name__ == "__main__":
    main()
