// The club's records that the whole user interface passes around.
// Plain data only: no store, no behaviour; the operations on them live beside in web/model.

/** An instant in UTC with milliseconds, such as 2024-03-07T08:05:00.000Z. */
export type IsoTimeText = string;

/** A local date and time to the minute, such as 2024-03-07T09:05; compares as text in time order. */
export type LocalDateTimeText = string;

export const BoatType = {
  ONE_ROWER_COXLESS: 'ONE_ROWER_COXLESS',
  TWO_ROWERS_COXLESS: 'TWO_ROWERS_COXLESS',
  TWO_ROWERS_COXED: 'TWO_ROWERS_COXED',
  FOUR_ROWERS_COXLESS: 'FOUR_ROWERS_COXLESS',
  FOUR_ROWERS_COXED: 'FOUR_ROWERS_COXED',
  EIGHT_ROWERS_COXED: 'EIGHT_ROWERS_COXED',
  OTHER: 'OTHER',
} as const;
export type BoatType = (typeof BoatType)[keyof typeof BoatType];

/** Every boat type in sort order. */
export const boatTypes: readonly BoatType[] = Object.values(BoatType);

export const RowerCategory = {
  J10: 'J10',
  J12: 'J12',
  J14: 'J14',
  J16: 'J16',
  J18: 'J18',
  SENIOR: 'Senior',
} as const;
export type RowerCategory = (typeof RowerCategory)[keyof typeof RowerCategory];

export const RowerType = {
  RECREATIONAL: 'recreational',
  COMPETITOR: 'competitor',
} as const;
export type RowerType = (typeof RowerType)[keyof typeof RowerType];

export interface Boat {
  id: string;
  name: string;
  /** Absent counts as false. */
  isInMaintenance?: boolean;
  /** Absent: a typeless boat, sorted as OTHER. */
  type?: BoatType;
  archivedAt?: IsoTimeText;
}

export interface Route {
  id: string;
  name: string;
  archivedAt?: IsoTimeText;
}

export interface Rower {
  id: string;
  name: string;
  category?: RowerCategory;
  type?: RowerType;
  archivedAt?: IsoTimeText;
}

export interface Club {
  /** SHA-256 of the administrator password as lower-case hex; empty until set. */
  password: string;
}

export interface ClubOverview {
  club: Club;
  boats: Boat[];
  routes: Route[];
  rowers: Rower[];
}

/** An outing in progress, as the session store keeps it. */
export interface Session {
  id: string;
  rowers: Rower[];
  route: Route | null;
  boat: { id: string; name: string };
  startDateTime: IsoTimeText;
  estimatedEndDateTime?: IsoTimeText;
  comment: string;
  endDateTime: null;
}

export interface Incident {
  id: string;
  message: string;
  sessionId: string;
  datetime: IsoTimeText;
  boatId: string;
}

/** Thresholds of one boat type: numbers of non-qualified rowers, null meaning never. */
export interface BoatTypeLevelConfig {
  alertFrom: number | null;
  blockFrom: number | null;
}

/** The minimal level of one boat's rowers. */
export interface BoatLevelConfig {
  boatId: string;
  minimalRowerCategory: RowerCategory | null;
  minimalRowerType: RowerType | null;
}

export type BoatTypeLevelConfigs = Partial<Record<BoatType, BoatTypeLevelConfig>>;
