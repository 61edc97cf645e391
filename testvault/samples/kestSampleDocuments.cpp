// kestSampleDocuments: writes the run script's sample documents into a folder.

#include "testvault/samples/SampleDocuments.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    // Exactly one argument, the target folder, is expected; anything else prints usage and exits
    // with 2.
    if (arguments.size() != 2) {
        std::fprintf(stderr, "usage: kestSampleDocuments <folder>\n");
        return 2;
    }
    // Fails when a folder cannot be created or a sample cannot be written; the exit code is 1.
    if (!SampleDocuments::Write(arguments.at(1))) {
        std::fprintf(stderr, "kestSampleDocuments: cannot write the samples below %s\n",
                     qPrintable(arguments.at(1)));
        return 1;
    }
    return 0;
}
