// Starting a session: four checks in a fixed order, three of them overridable, then the record.
// Reads and writes only through its repository and the level store, so it runs without views.
import { getBoatRowersQuantity } from '@/model/boat-types';
import { defaultBoatTypeLevelConfigs, resolveBoatTypeLevelConfig } from '@/model/boat-level-config-store';
import { rowerMeetsBoatLevel } from '@/model/crew-rule';
import { toIsoString, isAfter } from '@/model/dates';
import { AppError, TechnicalError } from '@/model/errors';
import { ok, err, type Result } from '@/model/result';
import type {
  Boat,
  BoatLevelConfig,
  BoatType,
  BoatTypeLevelConfig,
  BoatTypeLevelConfigs,
  IsoTimeText,
  Route,
  Rower,
  Session,
} from '@/model/types';

export interface SessionToStart {
  boatId: string;
  rowersId: string[];
  startDatetime: Date;
  estimatedEndDatetime?: Date;
  /** null or an empty text: no route. */
  routeId: string | null;
  comment: string;
}

export interface StartSessionParams {
  ignoreRowersNumberError?: boolean;
  ignoreRowersAlreadyOnSessionError?: boolean;
  ignoreRowersLevelError?: boolean;
}

export type LevelVerdict = 'nothing' | 'alert' | 'block';

/** What the session store is handed; it adds the id and the empty end. */
export interface SessionToRecord {
  boat: { id: string; name: string };
  route: Route | null;
  rowers: Rower[];
  startDateTime: IsoTimeText;
  estimatedEndDateTime?: IsoTimeText;
  comment: string;
}

export interface StartSessionRepository {
  getRoute(id: string): Promise<Route>;
  getBoat(id: string): Promise<Boat>;
  getStartedSessions(): Promise<Session[]>;
  getRowersById(ids: string[]): Promise<Rower[]>;
  saveSession(session: SessionToRecord): Promise<void>;
}

export interface StartSessionLevelStore {
  getBoatLevelConfig(boatId: string): BoatLevelConfig | undefined | null;
  getBoatTypeLevelConfigs(): BoatTypeLevelConfigs;
}

/** The codes of the failures that ask the user for a confirmation. */
export const confirmableStartCodes = [
  'BAD_AMOUNT_OF_ROWERS',
  'ROWERS_ALREADY_ON_STARTED_SESSION',
  'INVALID_ROWERS_LEVEL',
] as const;
export type ConfirmableStartCode = (typeof confirmableStartCodes)[number];

/** The details each confirmable refusal carries, which its confirmation shows. */
export interface StartCheckDetails {
  BAD_AMOUNT_OF_ROWERS: { nbOfRowers: number; boatRowersQuantity: number | undefined; boatName: string };
  ROWERS_ALREADY_ON_STARTED_SESSION: { alreadyOnSessionRowers: Rower[] };
  INVALID_ROWERS_LEVEL: { nbOfInvalidRowers: number; whatToDo: Exclude<LevelVerdict, 'nothing'> };
}

/** A confirmable refusal: its code, with the details of that code. */
export type StartCheckRefusal = {
  [C in ConfirmableStartCode]: { code: C; details: StartCheckDetails[C] };
}[ConfirmableStartCode];

/** The one maker of the confirmable refusals, so that each carries the details of its code. */
function startCheckError<C extends ConfirmableStartCode>(code: C, details: StartCheckDetails[C]): AppError {
  return new AppError({ code, details });
}

/** The refusal as its confirmation reads it; null for a refusal that asks for no confirmation. */
export function readStartCheckRefusal(error: AppError): StartCheckRefusal | null {
  if (!(confirmableStartCodes as readonly string[]).includes(error.code)) return null;
  // Only startCheckError makes these codes, with the details of each.
  return { code: error.code, details: error.details } as StartCheckRefusal;
}

/**
 * Thrown by the repository's save when the boat is already out (a repeated or double start);
 * the check and the write happen together there, with no wait between them.
 */
export const BOAT_ALREADY_ON_SESSION = 'BOAT_ALREADY_ON_SESSION';
export const boatAlreadyOnSessionMessage = "Ce bateau est déjà sur l'eau.";

/** The sessions in progress could not be kept (local storage full or out of reach): the start did not happen. */
export const SESSION_NOT_STORED = 'SESSION_NOT_STORED';
export const sessionNotStoredMessage =
  "La sortie n'a pas pu être enregistrée : l'espace de stockage de l'application est plein ou inaccessible. Le bateau reste disponible.";

export function isEstimatedEndBeforeStart(session: SessionToStart): boolean {
  if (!session.estimatedEndDatetime) return false;
  return isAfter(session.startDatetime, session.estimatedEndDatetime);
}

export function isBadAmountOfRowers(count: number, boat: Pick<Boat, 'type'>): boolean {
  const seats = getBoatRowersQuantity(boat.type);
  if (seats === undefined || seats === null) return false;
  return count !== seats;
}

export function getRowersAlreadyOnSession(rowerIds: string[], sessions: Session[]): string[] {
  const out = new Set<string>();
  for (const session of sessions) for (const rower of session.rowers) out.add(rower.id);
  return rowerIds.filter((id) => out.has(id));
}

export function getMissingRowersCount(type: BoatType | undefined | null, count: number): number {
  if (!type) return 0;
  const seats = getBoatRowersQuantity(type);
  if (seats === undefined || seats === null) return 0;
  return Math.max(0, seats - count);
}

export function getLevelVerdict(count: number, config: BoatTypeLevelConfig): LevelVerdict {
  let verdict: LevelVerdict = 'nothing';
  if (config.alertFrom != null && count >= config.alertFrom) verdict = 'alert';
  if (config.blockFrom != null && count >= config.blockFrom) verdict = 'block';
  return verdict;
}

/**
 * The thresholds of a boat type. A stored map may lack a type's entry (it replaces the defaults
 * whole when restored), so a missing entry falls back to that type's default.
 */
export function getBoatTypeThresholds(
  type: BoatType | undefined | null,
  configs: BoatTypeLevelConfigs | undefined | null,
): BoatTypeLevelConfig {
  const found = resolveBoatTypeLevelConfig(type ?? undefined, configs ?? {}) as BoatTypeLevelConfig | undefined;
  if (found) return found;
  const fallback = resolveBoatTypeLevelConfig(type ?? undefined, defaultBoatTypeLevelConfigs) as
    BoatTypeLevelConfig | undefined;
  return fallback ?? { alertFrom: null, blockFrom: null };
}

export class StartSessionUseCase {
  constructor(
    readonly startSessionRepository: StartSessionRepository,
    readonly boatLevelConfigStore: StartSessionLevelStore,
  ) {}

  /** Never rejects: every thrown failure comes back as TECHNICAL_ERROR. */
  async execute({
    sessionToStart,
    params = {},
  }: {
    sessionToStart: SessionToStart;
    params?: StartSessionParams;
  }): Promise<Result<true>> {
    try {
      const invalid = this.getInvalidPayloadError(sessionToStart);
      if (invalid) return err(invalid);

      const count = await this.getRowersNumberError(sessionToStart);
      if (count && !params.ignoreRowersNumberError) return err(count);

      const out = await this.getAlreadyOnSessionError(sessionToStart);
      if (out && !params.ignoreRowersAlreadyOnSessionError) return err(out);

      const level = await this.getRowersLevelError(sessionToStart);
      if (level && !params.ignoreRowersLevelError) return err(level);

      const refused = await this.saveSession(sessionToStart);
      if (refused) return err(refused);
      return ok(true);
    } catch (thrown) {
      return err(new TechnicalError(thrown));
    }
  }

  getInvalidPayloadError(sessionToStart: SessionToStart): AppError | null {
    if (!isEstimatedEndBeforeStart(sessionToStart)) return null;
    return new AppError({
      code: 'INVALID_DATETIME',
      details: {
        startDatetime: sessionToStart.startDatetime,
        estimatedEndDatetime: sessionToStart.estimatedEndDatetime,
      },
    });
  }

  async getRowersNumberError(sessionToStart: SessionToStart): Promise<AppError | null> {
    const boat = await this.startSessionRepository.getBoat(sessionToStart.boatId);
    const nbOfRowers = sessionToStart.rowersId.length;
    if (!isBadAmountOfRowers(nbOfRowers, boat)) return null;
    return startCheckError('BAD_AMOUNT_OF_ROWERS', {
      nbOfRowers,
      boatRowersQuantity: getBoatRowersQuantity(boat.type),
      boatName: boat.name,
    });
  }

  async getAlreadyOnSessionError(sessionToStart: SessionToStart): Promise<AppError | null> {
    const sessions = await this.startSessionRepository.getStartedSessions();
    const ids = getRowersAlreadyOnSession(sessionToStart.rowersId, sessions);
    if (ids.length === 0) return null;
    const alreadyOnSessionRowers = await this.startSessionRepository.getRowersById(ids);
    return startCheckError('ROWERS_ALREADY_ON_STARTED_SESSION', { alreadyOnSessionRowers });
  }

  async getRowersLevelError(sessionToStart: SessionToStart): Promise<AppError | null> {
    const boat = await this.startSessionRepository.getBoat(sessionToStart.boatId);
    const rowers = await this.startSessionRepository.getRowersById(sessionToStart.rowersId);
    const requirement = this.boatLevelConfigStore.getBoatLevelConfig(boat.id);
    if (!requirement) return null;

    const unqualified = rowers.filter((rower) => !rowerMeetsBoatLevel(requirement, rower)).length;
    const nbOfInvalidRowers = unqualified + getMissingRowersCount(boat.type, rowers.length);
    const thresholds = getBoatTypeThresholds(boat.type, this.boatLevelConfigStore.getBoatTypeLevelConfigs());
    const whatToDo = getLevelVerdict(nbOfInvalidRowers, thresholds);
    if (whatToDo === 'nothing') return null;
    return startCheckError('INVALID_ROWERS_LEVEL', { nbOfInvalidRowers, whatToDo });
  }

  /** Writes the session in progress; answers the refusal when the boat is already out. */
  async saveSession(sessionToStart: SessionToStart): Promise<AppError | null> {
    const repository = this.startSessionRepository;
    const boat = await repository.getBoat(sessionToStart.boatId);
    const route = sessionToStart.routeId ? await repository.getRoute(sessionToStart.routeId) : null;
    const rowers = await repository.getRowersById(sessionToStart.rowersId);
    if (rowers.length === 0) {
      throw new AppError({ code: 'NO_ROWERS', details: { rowersId: sessionToStart.rowersId } });
    }
    const record: SessionToRecord = {
      boat: { id: sessionToStart.boatId, name: boat.name },
      route,
      rowers,
      startDateTime: toIsoString(sessionToStart.startDatetime),
      ...(sessionToStart.estimatedEndDatetime
        ? { estimatedEndDateTime: toIsoString(sessionToStart.estimatedEndDatetime) }
        : {}),
      comment: sessionToStart.comment,
    };

    try {
      await repository.saveSession(record);
    } catch (thrown) {
      if (thrown instanceof AppError && (thrown.code === BOAT_ALREADY_ON_SESSION || thrown.code === SESSION_NOT_STORED))
        return thrown;
      throw thrown;
    }
    return null;
  }
}
