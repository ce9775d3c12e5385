-- The station's database, cvDB.db: the delivered file and every test fixture
-- are made from this text. The programs never create a table or a settings row.
--
-- Types: INTEGER for flags, counts, types, ids and interval days; TEXT for
-- times ("yyyy-mm-dd hh:mm:ss:zzz"), dates ("yyyy-mm-dd"), prices kept as the
-- operator typed them and meter readings; NUMERIC for money and quantities that
-- the reports sum. Period filters compare the time texts as strings, so every
-- date column a report filters on has an index.
-- Ids numbered by the database use AUTOINCREMENT: an id is never handed out
-- twice, so "newest is highest" survives deletions.

BEGIN;

-- Open purchases, one row per goods line. A line is found by F2, F10 and F8.
CREATE TABLE T1 (
  F0  INTEGER PRIMARY KEY AUTOINCREMENT,
  F1  TEXT,                -- barcode
  F2  TEXT,                -- goods name
  F3  TEXT,                -- unit
  F4  TEXT,                -- unit price as the seat's cart showed it
  F5  NUMERIC,             -- quantity
  F6  NUMERIC,             -- line amount
  F7  TEXT,                -- category
  F8  TEXT,                -- seat name
  F9  TEXT,                -- promotion
  F10 TEXT,                -- order time
  F11 TEXT                 -- payment memo or empty
);
CREATE INDEX T1_Line ON T1(F10, F2, F8);

-- Sales: purchase lines marked paid.
CREATE TABLE T2 (
  F1  TEXT,
  F2  TEXT,
  F3  TEXT,
  F4  TEXT,
  F5  NUMERIC,
  F6  NUMERIC,
  F7  TEXT,
  F8  TEXT,
  F9  TEXT,
  F10 TEXT,
  F11 TEXT,                -- sale time
  F12 TEXT                 -- payment memo
);
CREATE INDEX T2_SaleTime ON T2(F11);

-- Goods catalogue. The name is the key; a barcode, when given, is unique too.
CREATE TABLE T3 (
  F1 TEXT NOT NULL DEFAULT '',                 -- barcode, may be empty
  F2 TEXT NOT NULL COLLATE NOCASE UNIQUE,      -- name
  F3 TEXT,                                     -- unit
  F4 TEXT,                                     -- price as typed
  F5 TEXT,                                     -- category
  F6 TEXT NOT NULL DEFAULT '',                 -- promotion, empty for none
  F7 INTEGER NOT NULL DEFAULT 0                -- 1 off the shelf
);
CREATE UNIQUE INDEX T3_Barcode ON T3(F1) WHERE F1 <> '';

-- Song library. The file path is the key.
CREATE TABLE T4 (
  F1 TEXT,                 -- song name
  F2 TEXT,                 -- category (folder name)
  F3 TEXT NOT NULL UNIQUE  -- full path of the file
);

-- Service calls. A call is found by F1 and F2.
CREATE TABLE T5 (
  F0 INTEGER PRIMARY KEY AUTOINCREMENT,
  F1 TEXT,                 -- call time
  F2 TEXT,                 -- seat name
  F3 INTEGER,              -- call type
  F4 TEXT,                 -- problem text
  F5 INTEGER NOT NULL DEFAULT 0,   -- 1 handled
  F6 TEXT                  -- handling time
);
CREATE INDEX T5_CallTime ON T5(F1);

-- Notices; the newest has the highest id.
CREATE TABLE T6 (
  F0 INTEGER PRIMARY KEY AUTOINCREMENT,
  F1 TEXT
);

-- Call problems offered to the seats.
CREATE TABLE T7 (
  F0 INTEGER PRIMARY KEY AUTOINCREMENT,
  F1 INTEGER,              -- call type
  F2 TEXT
);

-- Timed announcements. The time of day "hh:mm" is the key.
CREATE TABLE T8 (
  F1 TEXT,                 -- time of day
  F2 TEXT,                 -- title
  F3 TEXT,                 -- "\定时播音\" + file name
  F4 INTEGER DEFAULT 0     -- read with the others, used by nothing
);

-- Instant announcements, in the order they were added. The title is the key.
CREATE TABLE T9 (
  F0 INTEGER PRIMARY KEY AUTOINCREMENT,
  F1 TEXT,                 -- title
  F2 TEXT                  -- sound file relative to the program folder
);

-- Consumables catalogue. The name is the key; a barcode, when given, is unique.
CREATE TABLE T10 (
  F1 TEXT NOT NULL DEFAULT '',                 -- barcode, may be empty
  F2 TEXT NOT NULL COLLATE NOCASE UNIQUE,      -- name
  F3 TEXT,                                     -- unit
  F4 INTEGER,                                  -- planned quantity per interval
  F5 INTEGER                                   -- interval in days
);
CREATE UNIQUE INDEX T10_Barcode ON T10(F1) WHERE F1 <> '';

-- Consumables taken.
CREATE TABLE T11 (
  F1  TEXT,                -- barcode
  F2  TEXT,                -- name
  F3  TEXT,                -- unit
  F4  INTEGER,             -- quantity taken
  F5  TEXT,                -- date taken
  F6  TEXT,                -- employee
  F7  TEXT,                -- time of recording
  F8  TEXT,                -- never written
  F9  INTEGER,             -- planned quantity (copied from T10)
  F10 INTEGER              -- interval days (copied from T10)
);
CREATE INDEX T11_Taken ON T11(F5);

-- Station settings: ids 1 to 41, group 0, value as text.
CREATE TABLE T12 (
  F0 INTEGER PRIMARY KEY,
  F1 INTEGER NOT NULL DEFAULT 0,
  F2 TEXT NOT NULL DEFAULT ''
);

-- Meter readings: one per date and meter.
CREATE TABLE T13 (
  F1 TEXT,                 -- date
  F2 TEXT,                 -- cumulative reading, digits as typed
  F3 TEXT,                 -- time of entry
  F4 TEXT,                 -- never written
  F5 INTEGER               -- 1 water, 0 electricity
);
CREATE INDEX T13_Date ON T13(F5, F1);

-- Lucky-draw winners.
CREATE TABLE T14 (
  F1 TEXT,                 -- award
  F2 TEXT,                 -- member card number or seat name
  F3 TEXT,                 -- "会员卡号" or "在线机器"
  F4 TEXT,                 -- prize
  F5 TEXT                  -- time of the draw
);
CREATE INDEX T14_DrawTime ON T14(F5);

-- Settings as a new café gets them: the settings window's own defaults, every
-- hour open for song requests, and the prompts of the sound folder.
INSERT INTO T12(F0, F1, F2) VALUES
  -- calls for the network administrator, a waiter, a technician: before and after the seat name
  (1,  0, '\其它播音\请网管到.wav'),
  (2,  0, '\其它播音\号机.wav'),
  (3,  0, '\其它播音\请服务员到.wav'),
  (4,  0, '\其它播音\号机.wav'),
  (5,  0, '\其它播音\请技术员到.wav'),
  (6,  0, '\其它播音\号机.wav'),
  -- a requested song is about to play
  (7,  0, '\其它播音\提示.wav'),
  (8,  0, '\其它播音\号机.wav'),
  -- a purchase: the waiter brings it to the seat
  (9,  0, '\其它播音\请服务员到.wav'),
  (10, 0, '\其它播音\号机.wav'),
  -- song requests open in hours 0 to 23
  (11, 0, '1'), (12, 0, '1'), (13, 0, '1'), (14, 0, '1'), (15, 0, '1'), (16, 0, '1'),
  (17, 0, '1'), (18, 0, '1'), (19, 0, '1'), (20, 0, '1'), (21, 0, '1'), (22, 0, '1'),
  (23, 0, '1'), (24, 0, '1'), (25, 0, '1'), (26, 0, '1'), (27, 0, '1'), (28, 0, '1'),
  (29, 0, '1'), (30, 0, '1'), (31, 0, '1'), (32, 0, '1'), (33, 0, '1'), (34, 0, '1'),
  (35, 0, '2'),            -- songs one seat may have waiting
  (36, 0, '0'),            -- voice prompts
  (37, 0, '0'),            -- play each call twice
  (38, 0, '0'),            -- speak only the seat's number
  (39, 0, '30'),           -- seconds between two calls of one problem
  (40, 0, '0'),            -- a purchase must state the amount paid
  (41, 0, '15');           -- minutes before a song may be requested again

COMMIT;
