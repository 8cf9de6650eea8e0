// The club and the logbook that the logbook tests of both engines start from.
// Sessions are written with the sqlite3 shell, outside the app, once the app has migrated main.db.
import { createHash } from 'node:crypto';
import { execFileSync } from 'node:child_process';
import { envelope, hostPaths, type AppUnderTest } from './harness';

export const adminPassword = 'rame2024';
const digest = createHash('sha256').update(adminPassword, 'utf8').digest('hex');

export const storage = {
  'onboarding-storage': envelope({ isOnboarded: true }),
  clubOverview: envelope({
    clubOverview: {
      club: { password: digest },
      boats: [{ id: 'b1', name: 'Héron', type: 'ONE_ROWER_COXLESS' }],
      routes: [{ id: 'r1', name: 'Lac' }],
      rowers: [
        { id: 'ra', name: 'Élodie' },
        { id: 'rb', name: 'Bruno' },
      ],
    },
    coachNote: '',
  }),
  incidents: envelope({
    incidents: [
      { id: 'i1', message: 'Coque rayée', sessionId: 's03', datetime: '2024-03-03T10:00:00.000Z', boatId: 'b1' },
    ],
  }),
};

const pad = (n: number) => String(n).padStart(2, '0');

/** 30 sessions, one a day from 1 March 2024 at 09:00, written outside the app once it has migrated the file. */
export function seedSessions(dataDir: string) {
  const values = Array.from({ length: 30 }, (_, i) => {
    const day = `2024-03-${pad(i + 1)}`;
    const comment = i === 2 ? "'Vent fort, vagues'" : 'NULL';
    const incident = i === 2 ? "'i1'" : 'NULL';
    return `('s${pad(i + 1)}', 'b1', '${day}T09:00', NULL, 'r1', '${day}T10:30', ${incident}, ${comment})`;
  });
  const rowers = Array.from({ length: 30 }, (_, i) => `('s${pad(i + 1)}', 'ra'), ('s${pad(i + 1)}', 'rb')`);
  execFileSync('sqlite3', [
    hostPaths(dataDir).mainDb,
    `INSERT INTO session (id, boat_id, start_date_time, estimated_end_date_time, route_id, end_date_time, incident_id, comment) VALUES ${values.join(', ')};
     INSERT INTO session_rowers (session_id, rower_id) VALUES ${rowers.join(', ')};`,
  ]);
}

/** Opens the Logbook once the app has migrated main.db, seeds the sessions and shows the Logbook again (Chromium). */
export async function openSeededLogbook(app: AppUnderTest) {
  const { page } = app;
  await page.getByRole('button', { name: 'Logbook', exact: true }).click();
  await page.getByText('Aucune session').waitFor();
  seedSessions(app.host.dataDir);
  await app.reload();
  await page.getByRole('button', { name: 'Logbook', exact: true }).click();
}
