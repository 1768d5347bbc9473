// --list and --list --json: what images hold and what extraction would make of them, rendered from
// one survey per image (survey.h) as text for people or as one JSON document for programs.
#pragma once

#include "tool/survey.h"

struct Run;
class JsonWriter;

// The text listing of one surveyed image on the run's output stream, and its errors (below) on the
// run's error stream.
void printListing(Run& run, const ImageSurvey& survey);

// What went wrong with a surveyed image, on the run's error stream: it cannot be opened, or a read
// error ended the survey. Nothing when neither happened.
void reportSurveyErrors(Run& run, const ImageSurvey& survey);

// The JSON document, written image by image: the opening, one element of "images" per image, and
// the closing with the run's status.
void beginJsonListing(JsonWriter& json);
void writeJsonImage(JsonWriter& json, const ImageSurvey& survey);
void endJsonListing(JsonWriter& json, int status);
