-- The counted sums by Jalali month as well, for the reports of a month and
-- the dashboard's months: a trial balance of whole months or the months of a
-- book read these rows instead of the book's lines. Beside the sums by type
-- and certified state (0008), which the reports of a whole book keep reading:
-- a slot here holds every type and state of one account's month, so a read
-- of whole months stays a few rows per account.

-- The Gregorian date of 1 Farvardin of each Jalali year, as the server's
-- calendar computes it. Year 1600 only closes 1599.
CREATE TABLE jalali_years (
  jalali_year  INTEGER PRIMARY KEY,
  nowruz       TEXT NOT NULL UNIQUE
);
INSERT INTO jalali_years (jalali_year, nowruz) VALUES
(1300, '1921-03-21'), (1301, '1922-03-22'), (1302, '1923-03-22'), (1303, '1924-03-21'), (1304, '1925-03-21'),
(1305, '1926-03-22'), (1306, '1927-03-22'), (1307, '1928-03-21'), (1308, '1929-03-21'), (1309, '1930-03-21'),
(1310, '1931-03-22'), (1311, '1932-03-21'), (1312, '1933-03-21'), (1313, '1934-03-21'), (1314, '1935-03-22'),
(1315, '1936-03-21'), (1316, '1937-03-21'), (1317, '1938-03-21'), (1318, '1939-03-22'), (1319, '1940-03-21'),
(1320, '1941-03-21'), (1321, '1942-03-21'), (1322, '1943-03-22'), (1323, '1944-03-21'), (1324, '1945-03-21'),
(1325, '1946-03-21'), (1326, '1947-03-22'), (1327, '1948-03-21'), (1328, '1949-03-21'), (1329, '1950-03-21'),
(1330, '1951-03-22'), (1331, '1952-03-21'), (1332, '1953-03-21'), (1333, '1954-03-21'), (1334, '1955-03-22'),
(1335, '1956-03-21'), (1336, '1957-03-21'), (1337, '1958-03-21'), (1338, '1959-03-22'), (1339, '1960-03-21'),
(1340, '1961-03-21'), (1341, '1962-03-21'), (1342, '1963-03-21'), (1343, '1964-03-21'), (1344, '1965-03-21'),
(1345, '1966-03-21'), (1346, '1967-03-21'), (1347, '1968-03-21'), (1348, '1969-03-21'), (1349, '1970-03-21'),
(1350, '1971-03-21'), (1351, '1972-03-21'), (1352, '1973-03-21'), (1353, '1974-03-21'), (1354, '1975-03-21'),
(1355, '1976-03-21'), (1356, '1977-03-21'), (1357, '1978-03-21'), (1358, '1979-03-21'), (1359, '1980-03-21'),
(1360, '1981-03-21'), (1361, '1982-03-21'), (1362, '1983-03-21'), (1363, '1984-03-21'), (1364, '1985-03-21'),
(1365, '1986-03-21'), (1366, '1987-03-21'), (1367, '1988-03-21'), (1368, '1989-03-21'), (1369, '1990-03-21'),
(1370, '1991-03-21'), (1371, '1992-03-21'), (1372, '1993-03-21'), (1373, '1994-03-21'), (1374, '1995-03-21'),
(1375, '1996-03-20'), (1376, '1997-03-21'), (1377, '1998-03-21'), (1378, '1999-03-21'), (1379, '2000-03-20'),
(1380, '2001-03-21'), (1381, '2002-03-21'), (1382, '2003-03-21'), (1383, '2004-03-20'), (1384, '2005-03-21'),
(1385, '2006-03-21'), (1386, '2007-03-21'), (1387, '2008-03-20'), (1388, '2009-03-21'), (1389, '2010-03-21'),
(1390, '2011-03-21'), (1391, '2012-03-20'), (1392, '2013-03-21'), (1393, '2014-03-21'), (1394, '2015-03-21'),
(1395, '2016-03-20'), (1396, '2017-03-21'), (1397, '2018-03-21'), (1398, '2019-03-21'), (1399, '2020-03-20'),
(1400, '2021-03-21'), (1401, '2022-03-21'), (1402, '2023-03-21'), (1403, '2024-03-20'), (1404, '2025-03-21'),
(1405, '2026-03-21'), (1406, '2027-03-21'), (1407, '2028-03-20'), (1408, '2029-03-20'), (1409, '2030-03-21'),
(1410, '2031-03-21'), (1411, '2032-03-20'), (1412, '2033-03-20'), (1413, '2034-03-21'), (1414, '2035-03-21'),
(1415, '2036-03-20'), (1416, '2037-03-20'), (1417, '2038-03-21'), (1418, '2039-03-21'), (1419, '2040-03-20'),
(1420, '2041-03-20'), (1421, '2042-03-21'), (1422, '2043-03-21'), (1423, '2044-03-20'), (1424, '2045-03-20'),
(1425, '2046-03-21'), (1426, '2047-03-21'), (1427, '2048-03-20'), (1428, '2049-03-20'), (1429, '2050-03-21'),
(1430, '2051-03-21'), (1431, '2052-03-20'), (1432, '2053-03-20'), (1433, '2054-03-21'), (1434, '2055-03-21'),
(1435, '2056-03-20'), (1436, '2057-03-20'), (1437, '2058-03-21'), (1438, '2059-03-21'), (1439, '2060-03-20'),
(1440, '2061-03-20'), (1441, '2062-03-20'), (1442, '2063-03-21'), (1443, '2064-03-20'), (1444, '2065-03-20'),
(1445, '2066-03-20'), (1446, '2067-03-21'), (1447, '2068-03-20'), (1448, '2069-03-20'), (1449, '2070-03-20'),
(1450, '2071-03-21'), (1451, '2072-03-20'), (1452, '2073-03-20'), (1453, '2074-03-20'), (1454, '2075-03-21'),
(1455, '2076-03-20'), (1456, '2077-03-20'), (1457, '2078-03-20'), (1458, '2079-03-21'), (1459, '2080-03-20'),
(1460, '2081-03-20'), (1461, '2082-03-20'), (1462, '2083-03-21'), (1463, '2084-03-20'), (1464, '2085-03-20'),
(1465, '2086-03-20'), (1466, '2087-03-21'), (1467, '2088-03-20'), (1468, '2089-03-20'), (1469, '2090-03-20'),
(1470, '2091-03-21'), (1471, '2092-03-20'), (1472, '2093-03-20'), (1473, '2094-03-20'), (1474, '2095-03-20'),
(1475, '2096-03-20'), (1476, '2097-03-20'), (1477, '2098-03-20'), (1478, '2099-03-20'), (1479, '2100-03-21'),
(1480, '2101-03-21'), (1481, '2102-03-21'), (1482, '2103-03-21'), (1483, '2104-03-21'), (1484, '2105-03-21'),
(1485, '2106-03-21'), (1486, '2107-03-21'), (1487, '2108-03-21'), (1488, '2109-03-21'), (1489, '2110-03-21'),
(1490, '2111-03-21'), (1491, '2112-03-21'), (1492, '2113-03-21'), (1493, '2114-03-21'), (1494, '2115-03-21'),
(1495, '2116-03-21'), (1496, '2117-03-21'), (1497, '2118-03-21'), (1498, '2119-03-21'), (1499, '2120-03-21'),
(1500, '2121-03-21'), (1501, '2122-03-21'), (1502, '2123-03-21'), (1503, '2124-03-21'), (1504, '2125-03-21'),
(1505, '2126-03-21'), (1506, '2127-03-21'), (1507, '2128-03-20'), (1508, '2129-03-21'), (1509, '2130-03-21'),
(1510, '2131-03-21'), (1511, '2132-03-20'), (1512, '2133-03-21'), (1513, '2134-03-21'), (1514, '2135-03-21'),
(1515, '2136-03-20'), (1516, '2137-03-21'), (1517, '2138-03-21'), (1518, '2139-03-21'), (1519, '2140-03-20'),
(1520, '2141-03-21'), (1521, '2142-03-21'), (1522, '2143-03-21'), (1523, '2144-03-20'), (1524, '2145-03-21'),
(1525, '2146-03-21'), (1526, '2147-03-21'), (1527, '2148-03-20'), (1528, '2149-03-21'), (1529, '2150-03-21'),
(1530, '2151-03-21'), (1531, '2152-03-20'), (1532, '2153-03-21'), (1533, '2154-03-21'), (1534, '2155-03-21'),
(1535, '2156-03-20'), (1536, '2157-03-21'), (1537, '2158-03-21'), (1538, '2159-03-21'), (1539, '2160-03-20'),
(1540, '2161-03-20'), (1541, '2162-03-21'), (1542, '2163-03-21'), (1543, '2164-03-20'), (1544, '2165-03-20'),
(1545, '2166-03-21'), (1546, '2167-03-21'), (1547, '2168-03-20'), (1548, '2169-03-20'), (1549, '2170-03-21'),
(1550, '2171-03-21'), (1551, '2172-03-20'), (1552, '2173-03-20'), (1553, '2174-03-21'), (1554, '2175-03-21'),
(1555, '2176-03-20'), (1556, '2177-03-20'), (1557, '2178-03-21'), (1558, '2179-03-21'), (1559, '2180-03-20'),
(1560, '2181-03-20'), (1561, '2182-03-21'), (1562, '2183-03-21'), (1563, '2184-03-20'), (1564, '2185-03-20'),
(1565, '2186-03-21'), (1566, '2187-03-21'), (1567, '2188-03-20'), (1568, '2189-03-20'), (1569, '2190-03-21'),
(1570, '2191-03-21'), (1571, '2192-03-20'), (1572, '2193-03-20'), (1573, '2194-03-20'), (1574, '2195-03-21'),
(1575, '2196-03-20'), (1576, '2197-03-20'), (1577, '2198-03-20'), (1578, '2199-03-21'), (1579, '2200-03-21'),
(1580, '2201-03-21'), (1581, '2202-03-21'), (1582, '2203-03-22'), (1583, '2204-03-21'), (1584, '2205-03-21'),
(1585, '2206-03-21'), (1586, '2207-03-22'), (1587, '2208-03-21'), (1588, '2209-03-21'), (1589, '2210-03-21'),
(1590, '2211-03-22'), (1591, '2212-03-21'), (1592, '2213-03-21'), (1593, '2214-03-21'), (1594, '2215-03-22'),
(1595, '2216-03-21'), (1596, '2217-03-21'), (1597, '2218-03-21'), (1598, '2219-03-22'), (1599, '2220-03-21'),
(1600, '2221-03-21');

-- The Jalali month of a voucher's date as year * 100 + month (140301): 0 when
-- it has no date, 1 before 1300 and 999999 from 1600 on, so that the months
-- keep their order. Kept by the triggers below whenever the date changes.
ALTER TABLE accounting_vouchers ADD COLUMN book_month INTEGER NOT NULL DEFAULT 0;
UPDATE accounting_vouchers SET book_month = COALESCE(
  (SELECT CASE WHEN y.jalali_year = 1600 THEN 999999
                   ELSE y.jalali_year * 100 + CASE WHEN y.n < 186 THEN y.n / 31 + 1 ELSE (y.n - 186) / 30 + 7 END END
            FROM (SELECT jalali_year, CAST(julianday(substr(voucher_date_time, 1, 10)) - julianday(nowruz) AS INTEGER) AS n
                  FROM jalali_years WHERE nowruz <= substr(voucher_date_time, 1, 10) ORDER BY nowruz DESC LIMIT 1) y), 1)
WHERE voucher_date_time IS NOT NULL;

CREATE TRIGGER accounting_vouchers_month_insert AFTER INSERT ON accounting_vouchers
  WHEN NEW.voucher_date_time IS NOT NULL
BEGIN
  UPDATE accounting_vouchers SET book_month = COALESCE(
    (SELECT CASE WHEN y.jalali_year = 1600 THEN 999999
                   ELSE y.jalali_year * 100 + CASE WHEN y.n < 186 THEN y.n / 31 + 1 ELSE (y.n - 186) / 30 + 7 END END
            FROM (SELECT jalali_year, CAST(julianday(substr(NEW.voucher_date_time, 1, 10)) - julianday(nowruz) AS INTEGER) AS n
                  FROM jalali_years WHERE nowruz <= substr(NEW.voucher_date_time, 1, 10) ORDER BY nowruz DESC LIMIT 1) y), 1)
  WHERE voucher_id = NEW.voucher_id;
END;

CREATE TRIGGER accounting_vouchers_month_update AFTER UPDATE OF voucher_date_time ON accounting_vouchers
BEGIN
  UPDATE accounting_vouchers SET book_month = m.month
  FROM (SELECT CASE WHEN NEW.voucher_date_time IS NULL THEN 0 ELSE COALESCE(
    (SELECT CASE WHEN y.jalali_year = 1600 THEN 999999
                   ELSE y.jalali_year * 100 + CASE WHEN y.n < 186 THEN y.n / 31 + 1 ELSE (y.n - 186) / 30 + 7 END END
            FROM (SELECT jalali_year, CAST(julianday(substr(NEW.voucher_date_time, 1, 10)) - julianday(nowruz) AS INTEGER) AS n
                  FROM jalali_years WHERE nowruz <= substr(NEW.voucher_date_time, 1, 10) ORDER BY nowruz DESC LIMIT 1) y), 1) END AS month) AS m
  WHERE voucher_id = NEW.voucher_id AND book_month <> m.month;
END;

-- The sums of one account's month in one book over the lines of vouchers
-- that are not voided. A slot holds what the slots of 0008 hold for that
-- account in the month, so it stays within the 64-bit integers as they do.
CREATE TABLE account_month_turnover (
  turnover_id     INTEGER PRIMARY KEY,
  tenant_id       INTEGER NOT NULL REFERENCES tenants(tenant_id),
  fiscal_year_id  INTEGER NOT NULL,
  account_id      INTEGER NOT NULL,
  book_month      INTEGER NOT NULL,
  line_count      INTEGER NOT NULL,
  debit           INTEGER NOT NULL,
  credit          INTEGER NOT NULL,
  FOREIGN KEY (tenant_id, fiscal_year_id) REFERENCES accounting_fiscal_years(tenant_id, fiscal_year_id),
  FOREIGN KEY (tenant_id, account_id) REFERENCES accounting_codes(tenant_id, account_id)
);
CREATE UNIQUE INDEX account_month_turnover_tenant_key ON account_month_turnover(tenant_id, turnover_id);
CREATE UNIQUE INDEX account_month_turnover_slot
  ON account_month_turnover(tenant_id, fiscal_year_id, account_id, book_month);

INSERT INTO account_month_turnover (tenant_id, fiscal_year_id, account_id, book_month, line_count, debit, credit)
SELECT v.tenant_id, v.fiscal_year_id, l.account_id, v.book_month, COUNT(*), SUM(l.debit), SUM(l.credit)
FROM accounting_vouchers v JOIN accounting_voucher_lines l ON l.tenant_id = v.tenant_id AND l.voucher_id = v.voucher_id
WHERE v.deleted_date_time IS NULL
GROUP BY v.tenant_id, v.fiscal_year_id, l.account_id, v.book_month;

CREATE TRIGGER account_month_turnover_line_insert AFTER INSERT ON accounting_voucher_lines
BEGIN
  INSERT INTO account_month_turnover (tenant_id, fiscal_year_id, account_id, book_month, line_count, debit, credit)
  SELECT v.tenant_id, v.fiscal_year_id, NEW.account_id, v.book_month, 1, NEW.debit, NEW.credit
  FROM accounting_vouchers v WHERE v.voucher_id = NEW.voucher_id AND v.deleted_date_time IS NULL
  ON CONFLICT (tenant_id, fiscal_year_id, account_id, book_month) DO UPDATE SET
    line_count = line_count + 1, debit = debit + excluded.debit, credit = credit + excluded.credit;
END;

CREATE TRIGGER account_month_turnover_line_delete AFTER DELETE ON accounting_voucher_lines
BEGIN
  UPDATE account_month_turnover SET line_count = line_count - 1, debit = debit - OLD.debit,
    credit = credit - OLD.credit
  WHERE (tenant_id, fiscal_year_id, account_id, book_month) IN (
    SELECT v.tenant_id, v.fiscal_year_id, OLD.account_id, v.book_month
    FROM accounting_vouchers v WHERE v.voucher_id = OLD.voucher_id AND v.deleted_date_time IS NULL);
  DELETE FROM account_month_turnover WHERE tenant_id = OLD.tenant_id AND account_id = OLD.account_id
    AND line_count = 0
    AND (fiscal_year_id, book_month) IN (SELECT fiscal_year_id, book_month FROM accounting_vouchers
                                         WHERE voucher_id = OLD.voucher_id);
END;

CREATE TRIGGER account_month_turnover_line_update AFTER UPDATE OF voucher_id, account_id, debit, credit
  ON accounting_voucher_lines
BEGIN
  UPDATE account_month_turnover SET line_count = line_count - 1, debit = debit - OLD.debit,
    credit = credit - OLD.credit
  WHERE (tenant_id, fiscal_year_id, account_id, book_month) IN (
    SELECT v.tenant_id, v.fiscal_year_id, OLD.account_id, v.book_month
    FROM accounting_vouchers v WHERE v.voucher_id = OLD.voucher_id AND v.deleted_date_time IS NULL);
  INSERT INTO account_month_turnover (tenant_id, fiscal_year_id, account_id, book_month, line_count, debit, credit)
  SELECT v.tenant_id, v.fiscal_year_id, NEW.account_id, v.book_month, 1, NEW.debit, NEW.credit
  FROM accounting_vouchers v WHERE v.voucher_id = NEW.voucher_id AND v.deleted_date_time IS NULL
  ON CONFLICT (tenant_id, fiscal_year_id, account_id, book_month) DO UPDATE SET
    line_count = line_count + 1, debit = debit + excluded.debit, credit = credit + excluded.credit;
  DELETE FROM account_month_turnover WHERE tenant_id = OLD.tenant_id AND account_id = OLD.account_id
    AND line_count = 0
    AND (fiscal_year_id, book_month) IN (SELECT fiscal_year_id, book_month FROM accounting_vouchers
                                         WHERE voucher_id = OLD.voucher_id);
END;

-- Voiding or restoring a voucher, moving it to another book or dating it in
-- another month moves all its lines from one slot to another.
CREATE TRIGGER account_month_turnover_voucher AFTER UPDATE OF deleted_date_time, fiscal_year_id, book_month
  ON accounting_vouchers
  WHEN OLD.deleted_date_time IS NOT NEW.deleted_date_time OR OLD.fiscal_year_id <> NEW.fiscal_year_id
    OR OLD.book_month <> NEW.book_month
BEGIN
  UPDATE account_month_turnover SET line_count = line_count - s.n, debit = debit - s.d, credit = credit - s.c
  FROM (SELECT account_id, COUNT(*) AS n, SUM(debit) AS d, SUM(credit) AS c FROM accounting_voucher_lines
        WHERE voucher_id = OLD.voucher_id GROUP BY account_id) AS s
  WHERE OLD.deleted_date_time IS NULL AND account_month_turnover.tenant_id = OLD.tenant_id
    AND account_month_turnover.fiscal_year_id = OLD.fiscal_year_id
    AND account_month_turnover.account_id = s.account_id AND account_month_turnover.book_month = OLD.book_month;
  INSERT INTO account_month_turnover (tenant_id, fiscal_year_id, account_id, book_month, line_count, debit, credit)
  SELECT NEW.tenant_id, NEW.fiscal_year_id, account_id, NEW.book_month, COUNT(*), SUM(debit), SUM(credit)
  FROM accounting_voucher_lines WHERE voucher_id = NEW.voucher_id AND NEW.deleted_date_time IS NULL
  GROUP BY account_id
  ON CONFLICT (tenant_id, fiscal_year_id, account_id, book_month) DO UPDATE SET
    line_count = line_count + excluded.line_count, debit = debit + excluded.debit, credit = credit + excluded.credit;
  DELETE FROM account_month_turnover WHERE tenant_id = OLD.tenant_id AND fiscal_year_id = OLD.fiscal_year_id
    AND book_month = OLD.book_month AND line_count = 0
    AND account_id IN (SELECT account_id FROM accounting_voucher_lines WHERE voucher_id = OLD.voucher_id);
END;

-- The vouchers of a book waiting for certification, counted on the dashboard:
-- only those are in this index, so the count never reads the certified ones.
-- The next number of a book cannot be read through it (its rows are not all
-- the book's vouchers), which keeps that read on the unique index of 0006.
CREATE INDEX accounting_vouchers_uncertified ON accounting_vouchers (tenant_id, fiscal_year_id)
  WHERE certained_date_time IS NULL AND deleted_date_time IS NULL;
