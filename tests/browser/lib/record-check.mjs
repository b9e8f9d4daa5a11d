// The archive's own record, checked with a JSON Schema validator (Ajv, draft 2020-12) against the
// schemas the archive carries in skjema/: arkiv.json against arkiv.schema.json, and each line of
// every conversation's meldinger.jsonl against melding.schema.json.
import fs from 'node:fs';
import path from 'node:path';
import { createRequire } from 'node:module';
import { fileKind } from './archive-files.mjs';

// ajv lives in the build folder, not beside these scripts; require() finds it through
// NODE_PATH, which tests/browser/node-run sets.
const require = createRequire(import.meta.url);

export const recordFile = 'arkiv.json';
const schemaOf = { record: 'skjema/arkiv.schema.json', entry: 'skjema/melding.schema.json' };
// A file whose every line is wrong says so in a few lines and a count.
const mostLinesPerFile = 10;

// Reads and parses a JSON file of the archive; a fault goes to report and gives null.
function readJson(root, file, report) {
    if (fileKind(root, file) !== 'file') {
        report(file, 'is missing from the archive');
        return null;
    }
    try {
        return JSON.parse(fs.readFileSync(path.join(root, file), 'utf8'));
    } catch (error) {
        report(file, `is not JSON: ${error.message}`);
        return null;
    }
}

// The validator of one of the archive's schemas, or null (reported) when it does not compile.
function compile(ajv, root, file, report) {
    const schema = readJson(root, file, report);
    if (schema === null) return null;
    try {
        return ajv.compile(schema);
    } catch (error) {
        report(file, `is not a schema the validator accepts: ${error.message}`);
        return null;
    }
}

// Checks the record of the archive at root; report(file, message) receives each fault. Returns
// the number of entries validated.
export function checkRecord(root, report) {
    const Ajv2020 = require('ajv/dist/2020').default;
    const ajv = new Ajv2020({ allErrors: true });
    const validRecord = compile(ajv, root, schemaOf.record, report);
    const validEntry = compile(ajv, root, schemaOf.entry, report);

    const record = readJson(root, recordFile, report);
    if (record !== null && validRecord && !validRecord(record))
        report(recordFile, ajv.errorsText(validRecord.errors, { dataVar: 'arkiv' }));

    let entries = 0;
    const samtaler = path.join(root, 'samtaler');
    const folders = fs.existsSync(samtaler)
        ? fs
              .readdirSync(samtaler, { withFileTypes: true })
              .filter((entry) => entry.isDirectory())
              .map((entry) => entry.name)
              .sort()
        : [];
    for (const folder of folders) {
        const file = `samtaler/${folder}/meldinger.jsonl`;
        if (fileKind(root, file) !== 'file') {
            report(file, 'is missing from the conversation folder');
            continue;
        }
        const lines = fs.readFileSync(path.join(root, file), 'utf8').split('\n');
        if (lines.at(-1) === '') lines.pop();
        else report(file, 'does not end its last line with a line feed');
        let faulty = 0;
        const fault = (message) => {
            if (++faulty <= mostLinesPerFile) report(file, message);
        };
        lines.forEach((line, index) => {
            let entry;
            try {
                entry = JSON.parse(line);
            } catch (error) {
                return fault(`line ${index + 1} is not JSON: ${error.message}`);
            }
            entries += 1;
            if (validEntry && !validEntry(entry))
                fault(
                    `line ${index + 1}: ${ajv.errorsText(validEntry.errors, { dataVar: 'entry' })}`,
                );
        });
        if (faulty > mostLinesPerFile)
            report(file, `and ${faulty - mostLinesPerFile} more faulty lines`);
    }
    return entries;
}
