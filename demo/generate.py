#!/usr/bin/env python3
"""Writes the demonstration reference files of the price register.

Everything here is invented for the demonstration: organisations, suppliers,
manufacturers, trade names, register numbers, bar codes and users. The files
take the encodings that such files have in practice: the hand-kept lists
(users, organisations, purchase methods) are saved by a Russian spreadsheet
as Windows-1251, the one-column list of reasons as "Unicode text" (UTF-16 LE
with a signature), the supplier list as Windows-1251 and the drug register
export as UTF-8 with a signature. Lines end in CR LF.

Run: python3 demo/generate.py [output folder]   (default: the demo folder)
The output is deterministic; the generated files are committed.
"""

import os
import random
import sys

CRLF = "\r\n"
rnd = random.Random(1712)

# --- organisations and users -------------------------------------------------

REGION = "ЭНСКАЯ ОБЛАСТЬ"

# Name (the import key, so already in upper case), full name, address, code.
ORGANISATIONS = [
    ("ГБУЗ ЭОКБ", "Государственное бюджетное учреждение здравоохранения «Энская областная клиническая больница»",
     "г. Энск, ул. Больничная, д. 1", "ЭОКБ"),
    ("ГБУЗ ЭГБ №1", "Государственное бюджетное учреждение здравоохранения «Энская городская больница №1»",
     "г. Энск, пр. Мира, д. 45", "ЭГБ1"),
    ("ГБУЗ ЭГБ №2", "Государственное бюджетное учреждение здравоохранения «Энская городская больница №2»",
     "г. Энск, ул. Заречная, д. 17", "ЭГБ2"),
    ("ГБУЗ ОДКБ", "Государственное бюджетное учреждение здравоохранения «Областная детская клиническая больница»",
     "г. Энск, ул. Солнечная, д. 3", "ОДКБ"),
    ("ГБУЗ ООД", "Государственное бюджетное учреждение здравоохранения «Областной онкологический диспансер»",
     "г. Энск, ул. Сосновая, д. 9", "ООД"),
    ("ГБУЗ ОПНД", "Государственное бюджетное учреждение здравоохранения «Областной психоневрологический диспансер»",
     "г. Энск, Лесной пер., д. 2", "ОПНД"),
    ("ГБУЗ НЦРБ", "Государственное бюджетное учреждение здравоохранения «Новоспасская центральная районная больница»",
     "г. Новоспасск, ул. Садовая, д. 21", "НЦРБ"),
    ("ГБУЗ ССМП", "Государственное бюджетное учреждение здравоохранения «Станция скорой медицинской помощи»",
     "г. Энск, ул. Вокзальная, д. 30", "ССМП"),
]

# Groups of a fresh server: 1 Admin, 2 Supervisor, 3 User, 4 Guest.
# Roles: 1 organisation staff, 2 administrator, 3 auditor, 4 pharmacist.
GROUP_FOR_ROLE = {1: 3, 2: 1, 3: 2, 4: 3}
PASSWORD_LETTERS = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789"


def password():
    # Upper case only: the login window turns every typed letter into a capital.
    return "".join(rnd.choice(PASSWORD_LETTERS) for _ in range(8))


def users():
    result = []
    for index, (name, _full, _address, code) in enumerate(ORGANISATIONS, start=1):
        result.append(("Оператор " + name, code, password(), GROUP_FOR_ROLE[1], index, 1))
    result.append(("Администратор регистра", "АДМИНИСТРАТОР", password(), GROUP_FOR_ROLE[2], 0, 2))
    result.append(("Ревизор регистра", "РЕВИЗОР", password(), GROUP_FOR_ROLE[3], 0, 3))
    result.append(("Провизор регистра", "ПРОВИЗОР", password(), GROUP_FOR_ROLE[4], 0, 4))
    return result


PURCHASE_METHODS = [
    "ЭЛЕКТРОННЫЙ АУКЦИОН",
    "ЗАПРОС КОТИРОВОК",
    "ОТКРЫТЫЙ КОНКУРС",
    "ЗАПРОС ПРЕДЛОЖЕНИЙ",
    "ЗАКУПКА У ЕДИНСТВЕННОГО ПОСТАВЩИКА",
]

REASONS = [
    "ИЗМЕНЕНИЕ ЦЕНЫ ПРОИЗВОДИТЕЛЯ",
    "ИЗМЕНЕНИЕ КУРСА ВАЛЮТ",
    "РОСТ ТРАНСПОРТНЫХ РАСХОДОВ",
    "ИЗМЕНЕНИЕ УСЛОВИЙ ПОСТАВКИ",
]

# --- suppliers ---------------------------------------------------------------

VENDOR_WORDS = [
    "Фармснаб", "Медкомплект", "Энскфарм", "Аптечный склад", "Фармлогистика", "Медоптторг", "Здравсервис",
    "Провизор-Опт", "Фарм-Регион", "Сибирский путь", "Волжский фармсклад", "Медторг", "Фармация плюс",
    "Лекарь-Опт", "Северный фармсклад", "Меридиан-Фарм", "Биомедснаб", "Фармкурьер", "Центр-Медикал",
    "Аптекарь", "Гиппократ-Опт", "Фармдистрибуция", "Медпоставка", "Панацея-Опт", "Эскулап-Трейд",
    "Фармгарант", "Медэкспресс", "Надежда-Фарм", "Дельта-Медикал", "Фарм-Союз", "Альфа-Медопт",
    "Вита-Логистик", "Фармакон-Опт", "Медсклад №1", "Энский фармацевтический склад", "Фармастер",
    "Светоч-Фарм", "Целитель-Опт", "Фармтрейд-Энск", "Региональный медснаб",
]
STREETS = ["Промышленная", "Складская", "Заводская", "Индустриальная", "Транспортная", "Лесная", "Речная"]


def vendor_name(index, word):
    # The supplier register writes the guillemets as HTML entities whose ";"
    # became a comma; the refresh turns them back into quotes. Some names
    # come quoted with doubled quotes instead, and some have none.
    form = "ООО" if index % 4 else "АО"
    kind = index % 5
    if kind in (0, 1, 2):
        return form + " &laquo," + word + "&raquo,", False
    if kind == 3:
        return '"' + form + ' ""' + word + '"""', True
    return form + " " + word, False


def vendors():
    lines = ["VendorID;VendorINN;VendorNm;VendorAddress;Region"]
    code = 1000
    for index, word in enumerate(VENDOR_WORDS):
        code += rnd.randint(3, 40)
        inn = "77" + "".join(rnd.choice("0123456789") for _ in range(8))
        name, _ = vendor_name(index, word)
        address = "г. Энск, ул. %s, д. %d" % (rnd.choice(STREETS), rnd.randint(1, 120))
        lines.append(";".join([str(code), '"%s"' % inn, name, '"%s"' % address, REGION]))
    return lines


# --- drug register -----------------------------------------------------------

MANUFACTURERS = [
    'АО "Окский химфармкомбинат"', 'ООО "Ладога-Фарм"', 'ЗАО "Таёжный фармзавод"', 'АО "Волховские препараты"',
    'ООО "Ильменьфарм"', 'АО "Уральский камень фарма"', 'ООО "Селигер-Мед"', 'АО "Онежский биофарм"',
    'ООО "Валдайская фармфабрика"', 'АО "Чудской эндокринный завод"', 'Ардения Фармасьютикалс Лтд',
    'Норвалия Хелскеа ГмбХ', 'Сантарена Лабораториз С.п.А.', 'ООО "Энскхимфарм"',
]
NARCOTIC_MAKER = 'АО "Окский химфармкомбинат"'  # the one licensed for controlled substances

TAB = ("таблетки", "упаковка контурная ячейковая ({n}) - пачка картонная ({k})", [10, 20, 30, 50])
TAB_FILM = ("таблетки, покрытые пленочной оболочкой", "упаковка контурная ячейковая ({n}) - пачка картонная ({k})",
            [10, 14, 28, 30])
CAPS = ("капсулы", "упаковка контурная ячейковая ({n}) - пачка картонная ({k})", [10, 14, 20, 28])
INJ = ("раствор для внутривенного и внутримышечного введения", "ампулы ({n}) - пачка картонная ({k})", [5, 10])
INJ2 = ("раствор для инъекций", "ампулы ({n}) - упаковка контурная пластиковая ({k})", [5, 10])
POWDER = ("порошок для приготовления раствора для инъекций", "флаконы ({n}) - пачка картонная ({k})", [1, 10, 50])
LYO = ("лиофилизат для приготовления раствора для инфузий", "флаконы ({n}) - пачка картонная ({k})", [1])
INF = ("раствор для инфузий", "флаконы ({n}) - коробка картонная ({k})", [1, 10])
AER = ("аэрозоль для ингаляций дозированный", "баллоны аэрозольные ({n}) - пачка картонная ({k})", [1])
DROPS = ("капли глазные", "флаконы-капельницы ({n}) - пачка картонная ({k})", [1])
SUSP = ("суспензия для приема внутрь", "флаконы ({n}) - пачка картонная ({k})", [1])
TTS = ("трансдермальная терапевтическая система", "саше ({n}) - пачка картонная ({k})", [5])
SUPP = ("суппозитории ректальные", "упаковка контурная ячейковая ({n}) - пачка картонная ({k})", [10])
OINT = ("мазь для наружного применения", "тубы ({n}) - пачка картонная ({k})", [1])

# International name (upper case, as the register writes it), ATC code, forms
# with their dosages, and the price of one unit of the smallest dosage.
DRUGS = [
    # controlled substances: narcotic list
    ("ФЕНТАНИЛ", "N01AH01", [(INJ2, ["0,05 мг/мл, 2 мл"]), (TTS, ["12,5 мкг/ч", "25 мкг/ч", "50 мкг/ч"])], 45),
    ("МОРФИН", "N02AA01", [(INJ2, ["10 мг/мл, 1 мл"]), (TAB_FILM, ["10 мг", "30 мг"])], 18),
    ("ТРИМЕПЕРИДИН", "N02AB", [(INJ2, ["10 мг/мл, 1 мл", "20 мг/мл, 1 мл"]), (TAB, ["25 мг"])], 22),
    ("БУПРЕНОРФИН", "N02AE01", [(INJ2, ["0,3 мг/мл, 1 мл"])], 60),
    ("ОКСИКОДОН", "N02AA05", [(TAB_FILM, ["10 мг", "20 мг"])], 40),
    ("ПРОСИДОЛ", "N02AX", [(TAB, ["20 мг"])], 30),
    ("КОДЕИН", "R05DA04", [(TAB, ["15 мг"])], 8),
    # controlled substances: psychotropic list
    ("ДИАЗЕПАМ", "N05BA01", [(TAB, ["5 мг", "10 мг"]), (INJ, ["5 мг/мл, 2 мл"])], 3),
    ("МИДАЗОЛАМ", "N05CD08", [(INJ2, ["5 мг/мл, 1 мл", "5 мг/мл, 3 мл"])], 35),
    ("ФЕНОБАРБИТАЛ", "N03AA02", [(TAB, ["50 мг", "100 мг"])], 1.5),
    ("НАЛБУФИН", "N02AF02", [(INJ2, ["10 мг/мл, 1 мл", "10 мг/мл, 2 мл"])], 25),
    ("АЛПРАЗОЛАМ", "N05BA12", [(TAB, ["0,25 мг", "1 мг"])], 4),
    ("КЛОНАЗЕПАМ", "N03AE01", [(TAB, ["0,5 мг", "2 мг"])], 3),
    ("ЛОРАЗЕПАМ", "N05BA06", [(TAB_FILM, ["1 мг", "2,5 мг"])], 6),
    ("ЗОЛПИДЕМ", "N05CF02", [(TAB_FILM, ["10 мг"])], 9),
    ("НАТРИЯ ОКСИБУТИРАТ", "N01AX11", [(INJ, ["200 мг/мл, 10 мл"])], 30),
    ("БУТОРФАНОЛ", "N02AF01", [(INJ2, ["2 мг/мл, 1 мл"])], 40),
    # controlled substances: other list
    ("КЕТАМИН", "N01AX03", [(INJ2, ["50 мг/мл, 2 мл", "50 мг/мл, 10 мл"])], 28),
    ("ПЕНТОБАРБИТАЛ", "N05CA01", [(INJ2, ["50 мг/мл, 5 мл"])], 70),
    ("МОДАФИНИЛ", "N06BA07", [(TAB, ["100 мг"])], 20),
    # combinations and salts stay unmarked: the lists name single substances
    ("ОКСИКОДОН+НАЛОКСОН", "N02AA55", [(TAB_FILM, ["5 мг+2,5 мг", "10 мг+5 мг"])], 55),
    # the rest of the list
    ("АМОКСИЦИЛЛИН", "J01CA04", [(CAPS, ["250 мг", "500 мг"]), (TAB, ["500 мг", "1000 мг"])], 3),
    ("АМОКСИЦИЛЛИН+[КЛАВУЛАНОВАЯ КИСЛОТА]", "J01CR02", [(TAB_FILM, ["500 мг+125 мг", "875 мг+125 мг"])], 14),
    ("АЗИТРОМИЦИН", "J01FA10", [(CAPS, ["250 мг"]), (TAB_FILM, ["500 мг"])], 12),
    ("ЦЕФТРИАКСОН", "J01DD04", [(POWDER, ["0,5 г", "1 г", "2 г"])], 25),
    ("ЦЕФАЗОЛИН", "J01DB04", [(POWDER, ["0,5 г", "1 г"])], 18),
    ("ЦЕФОТАКСИМ", "J01DD01", [(POWDER, ["1 г"])], 22),
    ("ЦИПРОФЛОКСАЦИН", "J01MA02", [(TAB_FILM, ["250 мг", "500 мг"]), (INF, ["2 мг/мл, 100 мл"])], 4),
    ("ЛЕВОФЛОКСАЦИН", "J01MA12", [(TAB_FILM, ["500 мг"]), (INF, ["5 мг/мл, 100 мл"])], 15),
    ("МЕТРОНИДАЗОЛ", "J01XD01", [(TAB, ["250 мг"]), (INF, ["5 мг/мл, 100 мл"])], 1.2),
    ("ВАНКОМИЦИН", "J01XA01", [(LYO, ["500 мг", "1000 мг"])], 190),
    ("МЕРОПЕНЕМ", "J01DH02", [(POWDER, ["500 мг", "1 г"])], 240),
    ("ГЕНТАМИЦИН", "J01GB03", [(INJ, ["40 мг/мл, 2 мл"])], 4),
    ("АМИКАЦИН", "J01GB06", [(POWDER, ["500 мг"]), (INJ, ["250 мг/мл, 2 мл"])], 20),
    ("ДОКСИЦИКЛИН", "J01AA02", [(CAPS, ["100 мг"])], 2),
    ("КЛАРИТРОМИЦИН", "J01FA09", [(TAB_FILM, ["250 мг", "500 мг"])], 16),
    ("ФЛУКОНАЗОЛ", "J02AC01", [(CAPS, ["50 мг", "150 мг"]), (INF, ["2 мг/мл, 100 мл"])], 6),
    ("АЦИКЛОВИР", "J05AB01", [(TAB, ["200 мг", "400 мг"]), (OINT, ["5%, 10 г"])], 3),
    ("ОСЕЛЬТАМИВИР", "J05AH02", [(CAPS, ["75 мг"])], 70),
    ("ПАРАЦЕТАМОЛ", "N02BE01", [(TAB, ["200 мг", "500 мг"]), (SUSP, ["120 мг/5 мл, 100 мл"]), (SUPP, ["100 мг"])], 0.8),
    ("ИБУПРОФЕН", "M01AE01", [(TAB_FILM, ["200 мг", "400 мг"]), (SUSP, ["100 мг/5 мл, 100 мл"])], 1.5),
    ("ДИКЛОФЕНАК", "M01AB05", [(TAB_FILM, ["25 мг", "50 мг"]), (INJ, ["25 мг/мл, 3 мл"])], 1.2),
    ("КЕТОПРОФЕН", "M01AE03", [(INJ, ["50 мг/мл, 2 мл"]), (CAPS, ["50 мг"])], 9),
    ("КЕТОРОЛАК", "M01AB15", [(TAB_FILM, ["10 мг"]), (INJ, ["30 мг/мл, 1 мл"])], 2),
    ("АЦЕТИЛСАЛИЦИЛОВАЯ КИСЛОТА", "B01AC06", [(TAB, ["100 мг", "500 мг"])], 0.5),
    ("ТРАМАДОЛ", "N02AX02", [(CAPS, ["50 мг"]), (INJ2, ["50 мг/мл, 2 мл"])], 6),
    ("ЛИДОКАИН", "N01BB02", [(INJ, ["20 мг/мл, 2 мл", "100 мг/мл, 2 мл"])], 2),
    ("ПРОКАИН", "N01BA02", [(INJ, ["5 мг/мл, 5 мл"])], 1.5),
    ("БУПИВАКАИН", "N01BB01", [(INJ2, ["5 мг/мл, 4 мл"])], 40),
    ("ПРОПОФОЛ", "N01AX10", [(INF, ["10 мг/мл, 20 мл"])], 120),
    ("АТРОПИН", "A03BA01", [(INJ2, ["1 мг/мл, 1 мл"])], 3),
    ("ЭПИНЕФРИН", "C01CA24", [(INJ2, ["1 мг/мл, 1 мл"])], 6),
    ("НОРЭПИНЕФРИН", "C01CA03", [(INJ2, ["2 мг/мл, 4 мл"])], 45),
    ("ДОПАМИН", "C01CA04", [(INJ2, ["40 мг/мл, 5 мл"])], 18),
    ("ДОБУТАМИН", "C01CA07", [(LYO, ["250 мг"])], 320),
    ("АМИОДАРОН", "C01BD01", [(TAB, ["200 мг"]), (INJ2, ["50 мг/мл, 3 мл"])], 5),
    ("ДИГОКСИН", "C01AA05", [(TAB, ["0,25 мг"]), (INJ2, ["0,25 мг/мл, 1 мл"])], 1),
    ("ВЕРАПАМИЛ", "C08DA01", [(TAB_FILM, ["40 мг", "80 мг"])], 1.2),
    ("МЕТОПРОЛОЛ", "C07AB02", [(TAB, ["25 мг", "50 мг", "100 мг"])], 1.1),
    ("БИСОПРОЛОЛ", "C07AB07", [(TAB_FILM, ["2,5 мг", "5 мг", "10 мг"])], 2.5),
    ("КАРВЕДИЛОЛ", "C07AG02", [(TAB, ["6,25 мг", "25 мг"])], 3),
    ("АМЛОДИПИН", "C08CA01", [(TAB, ["5 мг", "10 мг"])], 1),
    ("НИФЕДИПИН", "C08CA05", [(TAB_FILM, ["10 мг", "20 мг"])], 1.3),
    ("ЭНАЛАПРИЛ", "C09AA02", [(TAB, ["5 мг", "10 мг", "20 мг"])], 0.6),
    ("КАПТОПРИЛ", "C09AA01", [(TAB, ["25 мг", "50 мг"])], 0.5),
    ("ЛИЗИНОПРИЛ", "C09AA03", [(TAB, ["5 мг", "10 мг", "20 мг"])], 1.4),
    ("ЛОЗАРТАН", "C09CA01", [(TAB_FILM, ["50 мг", "100 мг"])], 2.4),
    ("ПЕРИНДОПРИЛ", "C09AA04", [(TAB, ["4 мг", "8 мг"])], 4),
    ("ФУРОСЕМИД", "C03CA01", [(TAB, ["40 мг"]), (INJ2, ["10 мг/мл, 2 мл"])], 0.8),
    ("ГИДРОХЛОРОТИАЗИД", "C03AA03", [(TAB, ["25 мг", "100 мг"])], 1),
    ("СПИРОНОЛАКТОН", "C03DA01", [(TAB, ["25 мг"]), (CAPS, ["50 мг", "100 мг"])], 2),
    ("ИНДАПАМИД", "C03BA11", [(TAB_FILM, ["2,5 мг"])], 1.5),
    ("АТОРВАСТАТИН", "C10AA05", [(TAB_FILM, ["10 мг", "20 мг", "40 мг"])], 3.5),
    ("СИМВАСТАТИН", "C10AA01", [(TAB_FILM, ["10 мг", "20 мг"])], 2),
    ("ГЕПАРИН НАТРИЯ", "B01AB01", [(INJ2, ["5000 МЕ/мл, 5 мл"])], 70),
    ("ЭНОКСАПАРИН НАТРИЯ", "B01AB05", [(INJ2, ["4000 анти-Ха МЕ/0,4 мл", "8000 анти-Ха МЕ/0,8 мл"])], 95),
    ("ВАРФАРИН", "B01AA03", [(TAB, ["2,5 мг"])], 1.3),
    ("КЛОПИДОГРЕЛ", "B01AC04", [(TAB_FILM, ["75 мг"])], 4),
    ("НИТРОГЛИЦЕРИН", "C01DA02", [(TAB, ["0,5 мг"]), (INJ2, ["1 мг/мл, 10 мл"])], 1),
    ("ИЗОСОРБИДА ДИНИТРАТ", "C01DA08", [(TAB, ["10 мг", "20 мг"])], 1.5),
    ("ОМЕПРАЗОЛ", "A02BC01", [(CAPS, ["20 мг"]), (LYO, ["40 мг"])], 1.5),
    ("ФАМОТИДИН", "A02BA03", [(TAB_FILM, ["20 мг", "40 мг"])], 1.2),
    ("МЕТОКЛОПРАМИД", "A03FA01", [(TAB, ["10 мг"]), (INJ2, ["5 мг/мл, 2 мл"])], 1.4),
    ("ОНДАНСЕТРОН", "A04AA01", [(TAB_FILM, ["4 мг", "8 мг"]), (INJ2, ["2 мг/мл, 4 мл"])], 12),
    ("ДРОТАВЕРИН", "A03AD02", [(TAB, ["40 мг"]), (INJ2, ["20 мг/мл, 2 мл"])], 1),
    ("ЛОПЕРАМИД", "A07DA03", [(CAPS, ["2 мг"])], 1.5),
    ("ЛАКТУЛОЗА", "A06AD11", [(SUSP, ["667 мг/мл, 200 мл", "667 мг/мл, 500 мл"])], 180),
    ("ПАНКРЕАТИН", "A09AA02", [(TAB_FILM, ["25 ЕД"]), (CAPS, ["10000 ЕД", "25000 ЕД"])], 2),
    ("УРСОДЕЗОКСИХОЛЕВАЯ КИСЛОТА", "A05AA02", [(CAPS, ["250 мг"])], 12),
    ("ИНСУЛИН ИЗОФАН [ЧЕЛОВЕЧЕСКИЙ ГЕННО-ИНЖЕНЕРНЫЙ]", "A10AC01", [(INJ2, ["100 МЕ/мл, 10 мл"])], 300),
    ("ИНСУЛИН РАСТВОРИМЫЙ [ЧЕЛОВЕЧЕСКИЙ ГЕННО-ИНЖЕНЕРНЫЙ]", "A10AB01", [(INJ2, ["100 МЕ/мл, 10 мл"])], 290),
    ("МЕТФОРМИН", "A10BA02", [(TAB_FILM, ["500 мг", "850 мг", "1000 мг"])], 1.5),
    ("ГЛИБЕНКЛАМИД", "A10BB01", [(TAB, ["5 мг"])], 0.7),
    ("ГЛИКЛАЗИД", "A10BB09", [(TAB, ["30 мг", "60 мг"])], 2.5),
    ("ЛЕВОТИРОКСИН НАТРИЯ", "H03AA01", [(TAB, ["50 мкг", "100 мкг"])], 1.6),
    ("ДЕКСАМЕТАЗОН", "H02AB02", [(TAB, ["0,5 мг"]), (INJ, ["4 мг/мл, 1 мл"])], 1.8),
    ("ПРЕДНИЗОЛОН", "H02AB06", [(TAB, ["5 мг"]), (INJ, ["30 мг/мл, 1 мл"])], 1.2),
    ("ГИДРОКОРТИЗОН", "H02AB09", [(OINT, ["1%, 10 г"]), (LYO, ["100 мг"])], 25),
    ("МЕТИЛПРЕДНИЗОЛОН", "H02AB04", [(TAB, ["4 мг", "16 мг"]), (LYO, ["250 мг"])], 6),
    ("САЛЬБУТАМОЛ", "R03AC02", [(AER, ["100 мкг/доза, 200 доз"])], 110),
    ("БУДЕСОНИД", "R03BA02", [(AER, ["200 мкг/доза, 200 доз"])], 380),
    ("ИПРАТРОПИЯ БРОМИД", "R03BB01", [(AER, ["20 мкг/доза, 200 доз"])], 250),
    ("АМИНОФИЛЛИН", "R03DA05", [(TAB, ["150 мг"]), (INJ2, ["24 мг/мл, 5 мл"])], 2),
    ("АМБРОКСОЛ", "R05CB06", [(TAB, ["30 мг"]), (SUSP, ["15 мг/5 мл, 100 мл"])], 1.3),
    ("АЦЕТИЛЦИСТЕИН", "R05CB01", [(TAB, ["200 мг", "600 мг"])], 6),
    ("ЛОРАТАДИН", "R06AX13", [(TAB, ["10 мг"])], 1.6),
    ("ХЛОРОПИРАМИН", "R06AC03", [(TAB, ["25 мг"]), (INJ2, ["20 мг/мл, 1 мл"])], 5),
    ("ЦЕТИРИЗИН", "R06AE07", [(TAB_FILM, ["10 мг"])], 2.2),
    ("ГАЛОПЕРИДОЛ", "N05AD01", [(TAB, ["1,5 мг", "5 мг"]), (INJ2, ["5 мг/мл, 1 мл"])], 1.1),
    ("ХЛОРПРОМАЗИН", "N05AA01", [(TAB_FILM, ["25 мг", "100 мг"]), (INJ2, ["25 мг/мл, 2 мл"])], 1.5),
    ("КВЕТИАПИН", "N05AH04", [(TAB_FILM, ["25 мг", "100 мг", "200 мг"])], 6),
    ("РИСПЕРИДОН", "N05AX08", [(TAB_FILM, ["2 мг", "4 мг"])], 3),
    ("ОЛАНЗАПИН", "N05AH03", [(TAB_FILM, ["5 мг", "10 мг"])], 10),
    ("АМИТРИПТИЛИН", "N06AA09", [(TAB, ["25 мг"])], 0.9),
    ("ФЛУОКСЕТИН", "N06AB03", [(CAPS, ["20 мг"])], 2),
    ("СЕРТРАЛИН", "N06AB06", [(TAB_FILM, ["50 мг", "100 мг"])], 9),
    ("КАРБАМАЗЕПИН", "N03AF01", [(TAB, ["200 мг"])], 1.6),
    ("ВАЛЬПРОЕВАЯ КИСЛОТА", "N03AG01", [(TAB_FILM, ["300 мг", "500 мг"])], 5),
    ("ЛЕВЕТИРАЦЕТАМ", "N03AX14", [(TAB_FILM, ["500 мг", "1000 мг"])], 18),
    ("ЛАМОТРИДЖИН", "N03AX09", [(TAB, ["25 мг", "100 мг"])], 6),
    ("ГАБАПЕНТИН", "N03AX12", [(CAPS, ["300 мг"])], 8),
    ("ПИРАЦЕТАМ", "N06BX03", [(TAB_FILM, ["400 мг", "800 мг"]), (INJ2, ["200 мг/мл, 5 мл"])], 1.3),
    ("ЛЕВОДОПА+[КАРБИДОПА]", "N04BA02", [(TAB, ["250 мг+25 мг"])], 7),
    ("ТРИГЕКСИФЕНИДИЛ", "N04AA01", [(TAB, ["2 мг"])], 1.2),
    ("НАЛОКСОН", "V03AB15", [(INJ2, ["0,4 мг/мл, 1 мл"])], 40),
    ("НЕОСТИГМИНА МЕТИЛСУЛЬФАТ", "N07AA01", [(INJ2, ["0,5 мг/мл, 1 мл"])], 4),
    ("СУКСАМЕТОНИЯ ЙОДИД", "M03AB01", [(INJ2, ["20 мг/мл, 5 мл"])], 10),
    ("РОКУРОНИЯ БРОМИД", "M03AC09", [(INJ2, ["10 мг/мл, 5 мл"])], 150),
    ("ТРАНЕКСАМОВАЯ КИСЛОТА", "B02AA02", [(TAB_FILM, ["250 мг", "500 мг"]), (INJ2, ["50 мг/мл, 5 мл"])], 9),
    ("ЖЕЛЕЗА [III] ГИДРОКСИД ПОЛИМАЛЬТОЗАТ", "B03AB05", [(TAB, ["100 мг"])], 7),
    ("ФОЛИЕВАЯ КИСЛОТА", "B03BB01", [(TAB, ["1 мг", "5 мг"])], 0.5),
    ("ЦИАНОКОБАЛАМИН", "B03BA01", [(INJ2, ["0,5 мг/мл, 1 мл"])], 2),
    ("КАЛИЯ ХЛОРИД", "B05XA01", [(INF, ["40 мг/мл, 10 мл"])], 10),
    ("НАТРИЯ ХЛОРИД", "B05XA03", [(INF, ["0,9%, 250 мл", "0,9%, 500 мл"])], 28),
    ("ДЕКСТРОЗА", "B05BA03", [(INF, ["5%, 250 мл", "10%, 500 мл"])], 32),
    ("МАГНИЯ СУЛЬФАТ", "B05XA05", [(INJ2, ["250 мг/мл, 5 мл", "250 мг/мл, 10 мл"])], 3),
    ("КАЛЬЦИЯ ГЛЮКОНАТ", "A12AA03", [(TAB, ["500 мг"]), (INJ, ["100 мг/мл, 10 мл"])], 1),
    ("ТАМОКСИФЕН", "L02BA01", [(TAB, ["10 мг", "20 мг"])], 3),
    ("МЕТОТРЕКСАТ", "L01BA01", [(TAB_FILM, ["2,5 мг"]), (INJ2, ["10 мг/мл, 1 мл"])], 6),
    ("ЦИСПЛАТИН", "L01XA01", [(LYO, ["10 мг", "50 мг"])], 220),
    ("ДОКСОРУБИЦИН", "L01DB01", [(LYO, ["10 мг", "50 мг"])], 260),
    ("ПАКЛИТАКСЕЛ", "L01CD01", [(LYO, ["100 мг", "300 мг"])], 1400),
    ("ИМАТИНИБ", "L01EA01", [(CAPS, ["100 мг", "400 мг"])], 70),
    ("АЛЛОПУРИНОЛ", "M04AA01", [(TAB, ["100 мг", "300 мг"])], 0.9),
    ("ТАМСУЛОЗИН", "G04CA02", [(CAPS, ["0,4 мг"])], 6),
    ("ФИНАСТЕРИД", "G04CB01", [(TAB_FILM, ["5 мг"])], 8),
    ("ОКСИТОЦИН", "H01BB02", [(INJ2, ["5 МЕ/мл, 1 мл"])], 4),
    ("ПРОГЕСТЕРОН", "G03DA04", [(CAPS, ["100 мг", "200 мг"])], 16),
    ("ТИМОЛОЛ", "S01ED01", [(DROPS, ["0,25%, 5 мл", "0,5%, 5 мл"])], 45),
    ("ХЛОРГЕКСИДИН", "D08AC02", [(OINT, ["0,5%, 25 г"])], 40),
]

# The first twenty entries are on the controlled-substance lists.
CONTROLLED = {inn for inn, *_ in DRUGS[:20]}

TRADE_SUFFIXES = ["Ладога", "Окфарм", "Ильмень", "Валдай", "Таёжный", "Селигер", "Онега", "Энск"]


def title_case(inn):
    # Trade names come in the register's mixed case; the import upper-cases them.
    return inn[:1] + inn[1:].lower()


def drug_rows():
    rows = []
    drug_id = 100000
    used_ids = set()
    for inn, atc, forms, unit_price in DRUGS:
        variants = []
        for form, dosages in forms:
            for dosage_index, dosage in enumerate(dosages):
                variants.append((form, dosage, dosage_index))
        # A name with a single form and dosage gets a second entry from another maker or pack.
        repeat = 2 if len(variants) < 2 else 1
        for form, dosage, dosage_index in variants * repeat:
            form_name, pack_pattern, counts = form
            n = rnd.choice(counts)
            k = 1 if n > 1 else rnd.choice([1, 5, 10])
            units = n * k
            controlled = inn in CONTROLLED
            maker = NARCOTIC_MAKER if controlled and rnd.random() < 0.7 else rnd.choice(MANUFACTURERS)
            price = unit_price * units * (1 + 0.6 * dosage_index) * rnd.uniform(0.8, 1.3)
            price = min(max(price, 10 + rnd.uniform(0, 15)), 5000 - rnd.uniform(0, 300))
            drug_id += rnd.randint(3, 97)
            while drug_id in used_ids:
                drug_id += 1
            used_ids.add(drug_id)
            trade = title_case(inn) if rnd.random() < 0.5 else "%s-%s" % (title_case(inn.split("+")[0].split(" ")[0]),
                                                                            rnd.choice(TRADE_SUFFIXES))
            rows.append(dict(drug_id=drug_id, trade=trade, inn=inn, units=units, dosage=dosage, form=form_name,
                             pack=pack_pattern.format(n=n, k=k), maker=maker, price=round(price, 2), atc=atc))
    return rows


def quoted(text):
    return '"' + text.replace('"', '""') + '"'


def register_number():
    if rnd.random() < 0.6:
        return "ЛП-%06d" % rnd.randint(1, 9999)
    return "Р N%06d/%02d" % (rnd.randint(1000, 99999), rnd.randint(1, 3))


def register_date():
    choice = rnd.random()
    if choice < 0.05:
        return "00.00.2000 00:00:00"  # the register's placeholder for a missing date
    day, month, year = rnd.randint(1, 28), rnd.randint(1, 12), rnd.randint(2008, 2023)
    if choice < 0.5:
        return "%02d.%02d.%d" % (day, month, year)
    return "%02d.%02d.%d 0:00:00" % (day, month, year)


def bar_code(index):
    if index % 37 == 5:
        return "~"
    if index % 53 == 7:
        return ""
    digits = "46" + "".join(rnd.choice("0123456789") for _ in range(11))
    if index % 61 == 11:
        # A spreadsheet once wrote this bar code in exponent form.
        return "%s,%sE+12" % (digits[0], digits[1:6].rstrip("0") or "0")
    return digits


def drugs():
    header = ("DrugID;TradeNmR;InnR;PackNx;DosageR;PackQn;Pack;DrugFmNmRS;Segment;Year;Month;Series;TotDrugQn;"
              "MnfPrice;PrcPrice;RtlPrice;Funds;VendorID;Remark;SrcOrg;EAN;MaxMnfPrice;ExpiTermR;ClNm;MnfNm;"
              "PckNm;RegNr;RegDate")
    lines = [header]
    for index, row in enumerate(drug_rows()):
        fields = [
            str(row["drug_id"]), quoted(row["trade"]), quoted(row["inn"]), str(row["units"]), quoted(row["dosage"]),
            str(row["units"]), quoted(row["pack"]), quoted(row["form"]), "1", "0", "0", "0", "0", "0", "0", "0",
            "0", "0", '""', "0", bar_code(index), "%.2f" % row["price"], quoted("%d мес." % rnd.choice([24, 36, 60])),
            row["atc"], quoted(row["maker"]), quoted(row["maker"]), quoted(register_number()), register_date(),
        ]
        assert not any(";" in f for f in fields), fields
        lines.append(";".join(fields))
    return lines


# --- output ------------------------------------------------------------------

def write(folder, name, lines, encoding):
    text = CRLF.join(lines) + CRLF
    if encoding == "utf-8-sig":
        data = text.encode("utf-8-sig")
    elif encoding == "utf-16-le":
        data = b"\xff\xfe" + text.encode("utf-16-le")
    else:
        data = text.encode(encoding)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def readme(user_list):
    lines = [
        "# Demonstration data",
        "",
        "Invented reference data for a local register server: eight medical organisations of an invented",
        "region, forty suppliers, about three hundred entries of the drug register, the purchase methods and",
        "the price-change reasons, and the users below. No name, number or address in these files is real.",
        "`generate.py` writes the files (`python3 demo/generate.py`); the output is deterministic.",
        "",
        "| file | encoding | content |",
        "|---|---|---|",
        "| `logins.csv` | Windows-1251 | users (display name, logon, password, group, organisation, role) |",
        "| `MO.csv` | Windows-1251 | medical organisations |",
        "| `zakupka.csv` | Windows-1251 | purchase methods |",
        "| `reason.csv` | UTF-16 LE with signature | price-change reasons |",
        "| `vendors.csv` | Windows-1251 | suppliers; some names carry the quote entities that the refresh repairs |",
        "| `ls.csv` | UTF-8 with signature | drug register; controlled substances included |",
        "",
        "Loading them: copy the files into `data/` beside the programs (the build's `bin/data/`), then run",
        "`register-admin import`, `register-admin refresh` and `register-admin seed-demo` (a few hundred",
        "purchase records over the last three months) from a folder whose `config.xml` names the server.",
        "Run the import once per database: it adds the users again every time. The refresh can be",
        "repeated (it updates), and `seed-demo` does nothing when the server already holds records.",
        "",
        "## Users",
        "",
        "Only organisation staff can log in to the client; the other roles exist in the register but the",
        "client's login window refuses them. Logons are Cyrillic (the login box switches the keyboard to",
        "the Russian layout), passwords Latin (the password box switches to the US layout); both are",
        "capitals, which the login window types anyway.",
        "",
        "| logon | password | role | organisation |",
        "|---|---|---|---|",
    ]
    role_names = {1: "organisation staff", 2: "administrator", 3: "auditor", 4: "pharmacist"}
    for display, logon, pwd, _group, mo, role in user_list:
        org = ORGANISATIONS[mo - 1][0] if mo else "—"
        lines.append("| `%s` | `%s` | %s | %s |" % (logon, pwd, role_names[role], org))
    lines += [
        "",
        "The built-in administrative account of the connect step (`АДМИН`) is not among them; the server",
        "creates it.",
        "",
    ]
    return "\n".join(lines)


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    user_list = users()
    write(folder, "logins.csv", ["DisplayName;LogonName;Password;GroupRights;MO;Role"] +
          [";".join(str(v) for v in u) for u in user_list], "cp1251")
    write(folder, "MO.csv", ["Name;FullName;Address;Region;Login;DateB;DateE"] +
          [";".join([name, full, address, REGION, code, "2014-01-01", ""])
           for name, full, address, code in ORGANISATIONS], "cp1251")
    write(folder, "zakupka.csv", ["Name"] + PURCHASE_METHODS, "cp1251")
    write(folder, "reason.csv", ["Name"] + REASONS, "utf-16-le")
    write(folder, "vendors.csv", vendors(), "cp1251")
    write(folder, "ls.csv", drugs(), "utf-8-sig")
    with open(os.path.join(folder, "README.md"), "w", encoding="utf-8") as f:
        f.write(readme(user_list))


if __name__ == "__main__":
    main()
