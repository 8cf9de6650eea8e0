// Test-only cases of the export dialog over a real SQLite logbook, run in more than one time zone.
import { fireEvent, render, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { existsSync, readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { optionsHeader } from '@/bridge/protocol';
import { getDatabase, resetDatabaseForTests } from '@/database/database';
import { useClubOverviewStore } from '@/model/club-overview-store';
import { useIncidentStore } from '@/model/incident-store';
import { toast } from '@/shell/toast';
import { SessionExportDialog } from '../session-export-dialog';
import { readOds, readXlsx, type ReadCell } from './spreadsheet-reader';
import { installSqliteHost, seedSessions, type SqliteHost } from '@/database/testing/sqlite-host';

const cellText = (cell: ReadCell | null | undefined) =>
  !cell ? '' : cell.type === 'string' ? cell.text : cell.type === 'date' ? cell.value : String(cell.value);

export function describeExportDialog(zone: string) {
  describe(`the export dialog in ${zone}`, () => {
    let host: SqliteHost;
    let error: ReturnType<typeof vi.spyOn>;

    beforeEach(async () => {
      expect(Intl.DateTimeFormat().resolvedOptions().timeZone).toBe(zone);
      resetDatabaseForTests();
      host = installSqliteHost();
      vi.spyOn(console, 'log').mockImplementation(() => {});
      error = vi.spyOn(toast, 'error').mockImplementation(() => '');
      vi.useFakeTimers({ toFake: ['Date'] });
      vi.setSystemTime(new Date(2024, 2, 17, 9, 5, 30));
      await getDatabase();
      useClubOverviewStore.getState().setClubOverview({
        club: { password: '' },
        boats: [{ id: 'b1', name: 'Héron' }],
        routes: [{ id: 'r1', name: 'Lac' }],
        rowers: [
          { id: 'ra', name: 'Élodie' },
          { id: 'rb', name: 'Bruno' },
        ],
      });
      useIncidentStore
        .getState()
        .addIncident({ id: 'i1', message: 'Coque rayée', sessionId: 'in-first', datetime: '', boatId: 'b1' });
      seedSessions(host, [
        { id: 'before', boat: 'b1', start: '2024-03-09T23:59', end: '2024-03-10T01:00' },
        {
          id: 'in-first',
          boat: 'b1',
          start: '2024-03-10T00:00',
          end: '2024-03-10T01:30',
          route: 'r1',
          rowers: ['rb', 'ra'],
          comment: 'Vent fort, vagues',
          incident: 'i1',
        },
        { id: 'in-last', boat: 'b1', start: '2024-03-12T23:59', end: null },
        { id: 'after', boat: 'b1', start: '2024-03-13T00:00', end: '2024-03-13T01:00' },
      ]);
    });

    afterEach(() => {
      vi.useRealTimers();
      host.remove();
      vi.restoreAllMocks();
      useClubOverviewStore.getState().reset();
      useIncidentStore.getState().reset();
    });

    const fromField = () => screen.getByLabelText('Depuis le');
    const toField = () => screen.getByLabelText("Jusqu'au");

    async function exportRange(from: string, to: string, type: string) {
      const user = userEvent.setup();
      fireEvent.change(fromField(), { target: { value: from } });
      fireEvent.change(toField(), { target: { value: to } });
      await user.selectOptions(screen.getByLabelText('Type de fichier'), type);
      await user.click(screen.getByRole('button', { name: 'Exporter' }));
      return user;
    }

    it('opens on one month back to today, as ods', () => {
      render(<SessionExportDialog closeDialog={() => {}} />);
      expect(fromField()).toHaveValue('2024-02-17');
      expect(toField()).toHaveValue('2024-03-17');
      expect(screen.getByLabelText('Type de fichier')).toHaveValue('ods');
      expect(screen.getAllByRole('option').map((o) => o.textContent)).toEqual([
        '.ods - OpenDocument',
        '.xlsx - Excel',
        '.json - JSON',
        '.csv - CSV',
      ]);
    });

    it('exports the sessions starting on the chosen days, first and last whole, newest first', async () => {
      render(<SessionExportDialog closeDialog={() => {}} />);
      await exportRange('2024-03-10', '2024-03-12', 'csv');
      await screen.findByText('Export réalisé avec succès');
      const file = join(host.downloads, 'Vantrel_sessions_2024-03-17-09-05.csv');
      const text = readFileSync(file, 'utf8');
      const lines = text.split('\n');
      expect(lines).toHaveLength(3);
      expect(lines[1].startsWith('in-last,2024-03-12T23:59,,,')).toBe(true);
      expect(
        lines[2].startsWith(
          'in-first,2024-03-10T00:00,,2024-03-10T01:30,"Vent fort, vagues",i1,Coque rayée,b1,Héron,r1,Lac,',
        ),
      ).toBe(true);
      expect(lines[2]).toMatch(/Lac,(ra,Élodie,rb,Bruno|rb,Bruno,ra,Élodie),{14}$/);
      expect(screen.getByText(/a été téléchargé dans votre dossier/).textContent).toBe(
        '"Vantrel_sessions_2024-03-17-09-05.csv" a été téléchargé dans votre dossier "Téléchargements"',
      );
    });

    it.each(['ods', 'xlsx', 'json'])('writes a %s file that reads back with the two sessions', async (type) => {
      render(<SessionExportDialog closeDialog={() => {}} />);
      await exportRange('2024-03-10', '2024-03-12', type);
      await screen.findByText('Export réalisé avec succès');
      const bytes = new Uint8Array(readFileSync(join(host.downloads, `Vantrel_sessions_2024-03-17-09-05.${type}`)));
      if (type === 'json') {
        const rows = JSON.parse(new TextDecoder().decode(bytes));
        expect(rows.map((r: { session_id: string }) => r.session_id)).toEqual(['in-last', 'in-first']);
        expect(rows[1].boat_name).toBe('Héron');
        return;
      }
      const sheet = type === 'ods' ? readOds(bytes) : readXlsx(bytes);
      expect(sheet.name).toBe('Sheet1');
      expect(sheet.rows).toHaveLength(3);
      expect(sheet.rows[1][0]).toEqual({ type: 'string', text: 'in-last' });
      expect(sheet.rows[2][4]).toEqual({ type: 'string', text: 'Vent fort, vagues' });
      expect(sheet.rows[1][3] ?? null).toBeNull();
    });

    it.each([
      ['no session in the range', '2024-04-01', '2024-04-30'],
      ['a reversed range', '2024-03-12', '2024-03-10'],
    ])('%s shows the toast and writes no file', async (_name, from, to) => {
      render(<SessionExportDialog closeDialog={() => {}} />);
      await exportRange(from, to, 'csv');
      await waitFor(() => expect(error).toHaveBeenCalledWith('Aucune session trouvée avec ces filtres'));
      expect(readdirSync(host.downloads)).toEqual([]);
      expect(screen.queryByText('Export réalisé avec succès')).toBeNull();
    });

    it('a failed select shows the host\u2019s text in the export toast, not "no session"', async () => {
      host.failWhen((c) => c.cmd === 'plugin:sql|select', 'disk I/O error');
      render(<SessionExportDialog closeDialog={() => {}} />);
      await exportRange('2024-03-10', '2024-03-12', 'csv');
      await waitFor(() => expect(error).toHaveBeenCalledWith("Erreur lors de l'export (disk I/O error)"));
      expect(error).not.toHaveBeenCalledWith('Aucune session trouvée avec ces filtres');
      expect(readdirSync(host.downloads)).toEqual([]);
    });

    it.each(['csv', 'ods'])(
      'in %s, times that are not dates are empty cells and every other row is written',
      async (type) => {
        seedSessions(host, [
          { id: 'bad-start', boat: 'b1', start: '2024-03-11T25:00', end: '2024-03-11T10:00' },
          { id: 'bad-end', boat: 'b1', start: '2024-03-11T08:00', end: 'NOT_FOUND' },
        ]);
        render(<SessionExportDialog closeDialog={() => {}} />);
        await exportRange('2024-03-10', '2024-03-12', type);
        await screen.findByText('Export réalisé avec succès');
        const bytes = readFileSync(join(host.downloads, `Vantrel_sessions_2024-03-17-09-05.${type}`));
        const rows =
          type === 'csv'
            ? bytes
                .toString('utf8')
                .split('\n')
                .map((line) => line.split(',').slice(0, 4))
            : readOds(new Uint8Array(bytes)).rows.map((row) => [0, 1, 2, 3].map((i) => cellText(row[i])));
        const byId = new Map(rows.slice(1).map((r) => [r[0], r]));
        expect([...byId.keys()]).toEqual(['in-last', 'bad-start', 'bad-end', 'in-first']);
        expect(byId.get('bad-start')![1]).toBe('');
        expect(byId.get('bad-start')![3]).not.toBe('');
        expect(byId.get('bad-end')![1]).not.toBe('');
        expect(byId.get('bad-end')![3]).toBe('');
      },
    );

    it.each([
      ['forbidden path: Downloads', 'forbidden path: Downloads'],
      [
        'failed to open file at path: /home/ann/Downloads/Vantrel_sessions_2024-03-17-09-05.ods with error: No such file or directory (os error 2)',
        'No such file or directory (os error 2)',
      ],
    ])('a refused write (%s) is told in French with the system detail, and keeps the form', async (text, detail) => {
      host.failWhen((c) => c.cmd.startsWith('plugin:fs|'), text);
      render(<SessionExportDialog closeDialog={() => {}} />);
      await exportRange('2024-03-10', '2024-03-12', 'ods');
      await waitFor(() =>
        expect(error).toHaveBeenCalledWith(
          `Erreur lors de l'export (le fichier n'a pas pu être écrit dans Téléchargements : ${detail})`,
        ),
      );
      expect(screen.getByRole('button', { name: 'Exporter' })).toBeEnabled();
      expect(fromField()).toHaveValue('2024-03-10');
    });

    it('never replaces an earlier export of the same minute: the next is numbered, and the overlay names it', async () => {
      const user = userEvent.setup();
      render(<SessionExportDialog closeDialog={() => {}} />);
      await exportRange('2024-03-10', '2024-03-10', 'csv');
      await screen.findByText('Export réalisé avec succès');
      for (const number of [2, 3]) {
        await user.click(screen.getByRole('button', { name: 'Créer un nouveau export' }));
        // Each a wider range than the one before.
        fireEvent.change(toField(), { target: { value: `2024-03-1${number}` } });
        await user.click(screen.getByRole('button', { name: 'Exporter' }));
        await screen.findByText('Export réalisé avec succès');
        expect(screen.getByText(/a été téléchargé dans votre dossier/).textContent).toBe(
          `"Vantrel_sessions_2024-03-17-09-05 (${number}).csv" a été téléchargé dans votre dossier "Téléchargements"`,
        );
      }
      const ids = (name: string) =>
        readFileSync(join(host.downloads, name), 'utf8')
          .split('\n')
          .slice(1)
          .map((line) => line.split(',')[0]);
      expect(readdirSync(host.downloads).sort()).toEqual([
        'Vantrel_sessions_2024-03-17-09-05 (2).csv',
        'Vantrel_sessions_2024-03-17-09-05 (3).csv',
        'Vantrel_sessions_2024-03-17-09-05.csv',
      ]);
      expect(ids('Vantrel_sessions_2024-03-17-09-05.csv')).toEqual(['in-first']);
      expect(ids('Vantrel_sessions_2024-03-17-09-05 (2).csv')).toEqual(['in-last', 'in-first']);
      expect(ids('Vantrel_sessions_2024-03-17-09-05 (3).csv')).toEqual(['after', 'in-last', 'in-first']);
      const sent = host.calls.filter((c) => c.cmd === 'plugin:fs|write_text_file');
      // 1 + 2 + 3 tries: each name tried once, none sent without createNew.
      expect(sent.map((c) => JSON.parse(c.headers![optionsHeader]))).toEqual(
        Array(6).fill({ baseDir: 7, createNew: true }),
      );
    });

    it('an empty date field says "Date invalide" and sends nothing', async () => {
      render(<SessionExportDialog closeDialog={() => {}} />);
      const before = host.calls.length;
      await exportRange('', '2024-03-12', 'csv');
      expect(await screen.findByText('Date invalide')).toBeInTheDocument();
      expect(host.calls.length).toBe(before);
    });

    it('after a success, one button shows the form again with its values, the other closes', async () => {
      const closeDialog = vi.fn();
      render(<SessionExportDialog closeDialog={closeDialog} />);
      const user = await exportRange('2024-03-10', '2024-03-12', 'json');
      await user.click(await screen.findByRole('button', { name: 'Créer un nouveau export' }));
      expect(screen.queryByText('Export réalisé avec succès')).toBeNull();
      expect(fromField()).toHaveValue('2024-03-10');
      expect(screen.getByLabelText('Type de fichier')).toHaveValue('json');
      await user.click(screen.getByRole('button', { name: 'Exporter' }));
      await user.click(await screen.findByRole('button', { name: 'Revenir à la liste des sorties' }));
      expect(closeDialog).toHaveBeenCalledTimes(1);
      expect(existsSync(join(host.downloads, 'Vantrel_sessions_2024-03-17-09-05.json'))).toBe(true);
    });
  });
}
