#!/usr/bin/env python3
"""Writes src/core/record/country_table.cpp from Debian's iso-codes package:
every country of ISO 3166-1 with its codes, its German name in capitals (as
a label abroad carries it) and the names it is recognised by: German,
English and the country's own languages, as iso-codes translates them, and
a few usual names besides. Run it again after an update of iso-codes and
commit the result; the build does not need it.

    apt-get install iso-codes && scripts/generate-countries.py && scripts/check-style.sh --fix
"""
import gettext
import json
import pathlib
import unicodedata

ISO = '/usr/share/iso-codes/json/iso_3166-1.json'
LOCALES = '/usr/share/locale'
OUT = pathlib.Path(__file__).resolve().parent.parent / 'src/core/record/country_table.cpp'

# The languages a country's own name is written in (iso-codes' locale names).
OWN_LANGUAGES = {
    'AD': ['ca'], 'AL': ['sq'], 'AR': ['es'], 'AT': ['de'], 'BA': ['bs', 'hr', 'sr'], 'BE': ['nl', 'fr', 'de'],
    'BG': ['bg'], 'BO': ['es'], 'BR': ['pt'], 'BY': ['be', 'ru'], 'CA': ['en', 'fr'], 'CH': ['de', 'fr', 'it', 'rm'],
    'CL': ['es'], 'CN': ['zh_CN'], 'CO': ['es'], 'CR': ['es'], 'CU': ['es'], 'CY': ['el', 'tr'], 'CZ': ['cs'],
    'DK': ['da'], 'DO': ['es'], 'EC': ['es'], 'EE': ['et'], 'ES': ['es', 'ca', 'eu', 'gl'], 'FI': ['fi', 'sv'],
    'FO': ['fo', 'da'], 'FR': ['fr'], 'GL': ['kl', 'da'], 'GR': ['el'], 'GT': ['es'], 'HN': ['es'], 'HR': ['hr'],
    'HU': ['hu'], 'ID': ['id'], 'IE': ['ga'], 'IL': ['he'], 'IS': ['is'], 'IT': ['it'], 'JP': ['ja'], 'KR': ['ko'],
    'LI': ['de'], 'LT': ['lt'], 'LU': ['fr', 'de'], 'LV': ['lv'], 'MC': ['fr'], 'MD': ['ro'], 'ME': ['sr'],
    'MK': ['mk'], 'MT': ['mt'], 'MX': ['es'], 'NI': ['es'], 'NL': ['nl'], 'NO': ['nb', 'nn'], 'PA': ['es'],
    'PE': ['es'], 'PL': ['pl'], 'PT': ['pt'], 'PY': ['es'], 'RO': ['ro'], 'RS': ['sr'], 'RU': ['ru'], 'SE': ['sv'],
    'SI': ['sl'], 'SK': ['sk'], 'SM': ['it'], 'SV': ['es'], 'TR': ['tr'], 'UA': ['uk'], 'UY': ['es'], 'VA': ['it'],
    'VE': ['es'], 'VN': ['vi'],
}

# The German name on a label where iso-codes' is the long official form.
GERMAN = {
    'RU': 'Russland', 'VA': 'Vatikanstadt', 'PS': 'Palästina', 'FM': 'Mikronesien', 'FK': 'Falklandinseln',
    'CC': 'Kokosinseln', 'UM': 'Amerikanische Überseeinseln', 'US': 'Vereinigte Staaten', 'CD': 'Demokratische Republik Kongo',
    'CG': 'Republik Kongo',
}

# Further names in common use.
ALIASES = {
    'DE': ['BRD', 'D', 'GER', 'Bundesrepublik Deutschland', 'Federal Republic of Germany', 'Allemagne'],
    'GB': ['UK', 'England', 'Great Britain', 'Großbritannien', 'Grossbritannien', 'Scotland', 'Schottland', 'Wales',
           'Northern Ireland', 'Nordirland', 'United Kingdom of Great Britain and Northern Ireland'],
    'US': ['U.S.A.', 'United States of America', 'Vereinigte Staaten von Amerika', 'Amerika', 'America'],
    'NL': ['Holland'], 'CZ': ['Tschechische Republik', 'Czech Republic', 'Česká republika'], 'CH': ['Schwiiz', 'Svizra', 'Confoederatio Helvetica'],
    'RU': ['Russia', 'Russische Föderation'], 'TR': ['Turkey', 'Türkei'], 'KR': ['Korea'], 'AT': ['Oesterreich'],
    'CI': ['Elfenbeinküste', 'Ivory Coast'], 'MK': ['Mazedonien', 'Macedonia'], 'SZ': ['Swasiland', 'Swaziland'],
    'MM': ['Burma', 'Birma'], 'CV': ['Kapverden', 'Cape Verde'], 'VA': ['Vatikan', 'Vatican'], 'LU': ['Lëtzebuerg'],
    'BY': ['Weißrussland', 'Weissrussland'], 'IE': ['Éire', 'Eire'], 'GR': ['Hellas', 'Ellada'],
}


def translator(language):
    try:
        return gettext.translation('iso_3166-1', localedir=LOCALES, languages=[language])
    except OSError:
        return None


def capitals(text):
    return text.upper()


def cpp_string(text):
    return '"' + text.replace('\\', '\\\\').replace('"', '\\"') + '"'


def main():
    countries = json.load(open(ISO, encoding='utf-8'))['3166-1']
    german = translator('de')
    rows = []
    for c in sorted(countries, key=lambda c: c['alpha_3']):
        code = c['alpha_2']
        english = [c['name']] + [c[k] for k in ('common_name', 'official_name') if k in c]
        names = list(english)
        german_names = [german.gettext(n) for n in english]
        names += german_names
        for language in OWN_LANGUAGES.get(code, []):
            t = translator(language)
            if t:
                names += [t.gettext(n) for n in english]
        names += ALIASES.get(code, [])
        shown = GERMAN.get(code) or (german_names[1] if 'common_name' in c else german_names[0])
        seen = []
        for n in names:
            n = unicodedata.normalize('NFC', n)
            if n not in seen:
                seen.append(n)
        rows.append((c['alpha_2'], c['alpha_3'], capitals(shown), seen))

    lines = [
        '// Written by scripts/generate-countries.py from the iso-codes package; do not edit.',
        '#include "record/country_table.h"',
        '',
        '// alpha-2, alpha-3, the German name in capitals, the names it is known by ("|" between them)',
        'const std::array<CountryNames, country_count> country_table = {{',
    ]
    for alpha2, alpha3, shown, names in rows:
        lines.append('    {%s, %s, %s, %s},' % (cpp_string(alpha2), cpp_string(alpha3), cpp_string(shown),
                                              cpp_string('|'.join(names))))
    lines.append('}};')
    OUT.write_text('\n'.join(lines) + '\n', encoding='utf-8')
    assert len(rows) == 249, 'country_count in country_table.h must follow'
    print(f'{len(rows)} countries, {sum(len(r[3]) for r in rows)} names -> {OUT}')


main()
