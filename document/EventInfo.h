#pragma once
// One recorded event of the document's event log (a row of EventDataInfo). The numbers are held as double, as
// the file holds them: a float would corrupt large values such as a font's encoding tag.

#include <string>

struct myeventinfo {
  int EventIndex = 0;  // position in the log, 1 for the first event
  double Time = 0.0;
  int EventClass = 0;
  int StrokeID = 0;
  double Para1 = 0.0;
  double Para2 = 0.0;
  double Para3 = 0.0;
  double Para4 = 0.0;
  double Para5 = 0.0;
  double Para6 = 0.0;
  double Para7 = 0.0;
  double Para8 = 0.0;
  double Para9 = 0.0;
  std::string FileName;      // the new value of a text-carrying event; never NULL in the file
  std::string FileNameFrom;  // the value before the action; empty for rows older than the column
};
