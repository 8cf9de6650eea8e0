// Ending a session: check the end against the start, write the finished session to the logbook,
// then store the incident report and drop the session from the sessions in progress.
import { makeIncidentId } from '@/model/ids';
import { isAfter, isValidDateText, readEndAfter, toIsoString } from '@/model/dates';
import { isBlank } from '@/model/text';
import { err, ok, type Result } from '@/model/result';
import type { Incident, LocalDateTimeText, Session } from '@/model/types';
import type { SessionToSave } from '@/database/session-database-repository';

export interface SessionToEnd {
  sessionId: string;
  /** As typed in the form, local time. */
  endDateTime: LocalDateTimeText;
  comment: string;
  incident: { checked: boolean; message?: string };
}

export const endSessionCodes = [
  'END_DATE_BEFORE_START_DATE',
  'FAILED_TO_SAVE_SESSION',
  'ONGOING_SESSION_NOT_FOUND',
] as const;
export type EndSessionCode = (typeof endSessionCodes)[number];

const noIncidentDetailMessage = 'Aucun détail renseigné';

interface EndSessionSessionStore {
  getOngoingSession(id: string): Session | undefined | null;
  removeSession(id: string): unknown;
}

interface EndSessionDatabaseRepository {
  saveSessions(sessions: SessionToSave[]): Promise<Result<null>>;
  /** Whether the logbook already holds a row with this id; without it a refused save is final. */
  hasSession?(id: string): Promise<boolean>;
}

interface EndSessionIncidentStore {
  addIncident(incident: Incident): unknown;
}

/**
 * How to take back an end whose logbook write went through but whose store updates failed
 * (storage full): the stores as they were, and the logbook row deleted again.
 */
export interface EndSessionUndo {
  captureStores(): () => void;
  removeSavedSession(sessionId: string): Promise<void>;
}

export class EndSessionUseCase {
  constructor(
    readonly sessionStore: EndSessionSessionStore,
    readonly sessionDatabaseRepository: EndSessionDatabaseRepository,
    readonly incidentStore: EndSessionIncidentStore,
    readonly undo?: EndSessionUndo,
  ) {}

  /**
   * Answers a Result for the expected refusals. Thrown failures (an unreadable end, a logbook that
   * cannot be opened, storage refusing a write) reject, after everything done so far is taken back.
   */
  async execute(sessionToEnd: SessionToEnd): Promise<Result<'success'>> {
    const firstEnd = toIsoString(sessionToEnd.endDateTime);

    const session = this.sessionStore.getOngoingSession(sessionToEnd.sessionId);
    if (!session) return err({ code: 'ONGOING_SESSION_NOT_FOUND' });

    // A start that does not read as a date (damaged storage) is ended as an unknown start, never compared.
    const start = isValidDateText(session.startDateTime) ? session.startDateTime : null;
    // In the hour the clocks go back, an end before the start is read at its second reading.
    const end = start === null ? firstEnd : toIsoString(readEndAfter(sessionToEnd.endDateTime, start));
    if (start !== null && isAfter(start, end)) {
      return err({ code: 'END_DATE_BEFORE_START_DATE' });
    }

    const incidentId = sessionToEnd.incident.checked ? makeIncidentId() : undefined;

    console.log('session id', session.id);
    const toSave: SessionToSave = {
      id: session.id,
      boatId: session.boat.id,
      startDateTime: start,
      ...(session.estimatedEndDateTime ? { estimatedEndDateTime: session.estimatedEndDateTime } : {}),
      ...(session.route ? { routeId: session.route.id } : {}),
      endDateTime: end,
      comment: sessionToEnd.comment,
      ...(incidentId ? { incidentId } : {}),
      rowerIds: session.rowers.map((rower) => rower.id),
    };
    let [saveError] = await this.sessionDatabaseRepository.saveSessions([toSave]);
    if (saveError && (await this.isAlreadySaved(session.id))) {
      // An earlier end wrote this row, but its answer or the stores' update was lost. The row is written again
      // with what was typed now, so that it agrees with the incident stored below; until then the session
      // stays in progress, so nothing is lost if this fails.
      await this.undo!.removeSavedSession(session.id);
      [saveError] = await this.sessionDatabaseRepository.saveSessions([toSave]);
    }
    if (saveError) return err({ code: saveError.code });

    const restore = this.undo?.captureStores();
    try {
      if (incidentId) {
        const typed = sessionToEnd.incident.message;
        const incident: Incident = {
          id: incidentId,
          message: typed === undefined || isBlank(typed) ? noIncidentDetailMessage : typed,
          sessionId: sessionToEnd.sessionId,
          datetime: end,
          boatId: session.boat.id,
        };
        console.log('adding incident', incident);
        this.incidentStore.addIncident(incident);
      }
      this.sessionStore.removeSession(sessionToEnd.sessionId);
    } catch (thrown) {
      await this.takeBack(session.id, restore);
      throw thrown;
    }
    return ok('success');
  }

  private async isAlreadySaved(sessionId: string): Promise<boolean> {
    if (!this.sessionDatabaseRepository.hasSession || !this.undo) return false;
    try {
      return await this.sessionDatabaseRepository.hasSession(sessionId);
    } catch (failure) {
      console.error('Failed to look for the session in the logbook after a refused save', failure);
      return false;
    }
  }

  private async takeBack(sessionId: string, restore: (() => void) | undefined) {
    try {
      restore?.();
    } catch (failure) {
      console.error('Failed to restore the stores after a refused end of session', failure);
    }
    try {
      await this.undo?.removeSavedSession(sessionId);
    } catch (failure) {
      console.error('Failed to remove the saved session after a refused end of session', failure);
    }
  }
}
