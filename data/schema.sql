-- An empty journal: the four tables with one properties row of kind 1.
CREATE TABLE properties (
  template_name   text,
  uz_name         text,
  listtype        integer,
  director_fio    char(100) DEFAULT '',
  end_year        int(2) DEFAULT 2009,
  sort            text DEFAULT '',
  first_number    int DEFAULT 0,
  uz_name_prep    text DEFAULT ''
);

CREATE TABLE students (
  id              integer PRIMARY KEY AUTOINCREMENT,
  FIO             char(255),
  birth_date      date,
  diplom_sn       char(50),
  dat_FIO         char(255),
  zakonchil_god   integer DEFAULT 0,
  vid_date        date,
  diplom_otl      boolean DEFAULT 0,
  diplom_dublikat boolean DEFAULT 0,
  sex             char(1),
  doctype         integer DEFAULT 0,
  prikaz_num      char(30),
  resh_date       date,
  prikaz_num_text char(30) DEFAULT '',
  prikaz_date     date DEFAULT '2014-01-01',
  klass           char(10) DEFAULT '',
  diplom_regnum   integer DEFAULT 0,
  snils           char(14) DEFAULT '',
  grazhdanstvo    char(3) DEFAULT '643',
  orig_diplom_sn  char(50) DEFAULT '',
  orig_vid_date   date,
  orig_regnum     char(30) DEFAULT ''
);

CREATE TABLE disciplines (
  id              integer PRIMARY KEY AUTOINCREMENT,
  student_id      integer,
  name            char(255),
  ball            integer DEFAULT 4,
  time_all        integer,
  time_aud        integer,
  ege_ball        integer DEFAULT 1,
  last_year_ball  integer DEFAULT 1
);
CREATE INDEX disciplines_student ON disciplines(student_id);

CREATE TABLE notes (
  id              integer PRIMARY KEY AUTOINCREMENT,
  student_id      integer,
  note            text
);
CREATE INDEX notes_student ON notes(student_id);

INSERT INTO properties (template_name, uz_name, listtype, director_fio, end_year, sort, first_number)
VALUES ('', '', 1, '', 2009, '', 0);
