// --list and --list --json: what images hold and what extraction would make of them, rendered from
// one survey per image (survey.h) as text for people or as one JSON document for programs.
#pragma once

#include "tool/survey.h"

class BestCopy;
struct Run;
class JsonWriter;

// The text listing of one surveyed image on the run's output stream, and its errors (below) on the
// run's error stream.
void printListing(Run& run, const ImageSurvey& survey);

// What went wrong with a surveyed image, on the run's error stream: it cannot be opened, or a read
// error ended the survey. Nothing when neither happened.
void reportSurveyErrors(Run& run, const ImageSurvey& survey);

// The JSON document, written image by image: the opening, one element of "images" per image, and
// the closing with the files and the run's status.
void beginJsonListing(JsonWriter& json);
void writeJsonImage(JsonWriter& json, const ImageSurvey& survey);
// The closing writes "files", the files the run would write (after "images", before "status").
void endJsonListing(JsonWriter& json, const BestCopy& best, int status);

// After the images in the text listing: the files that several images give, with where their
// sectors would come from and what would stay marked or missing; nothing when there is none.
void printSeveralListing(Run& run);
